#pragma once

#include "core/Form.h"
#include "platform/db/Query.h"
#include "platform/ui/Printer.h"

// The registration sheet of the current patient: a one-page form with the
// health centre, today's visit and empty boxes the clinic fills in by hand.
// The form is never shown; the caller screen runs its two steps and the
// sheet goes straight to the default printer.
class Tfrm_resepKosong : public core::Form {
    Q_OBJECT
public:
    explicit Tfrm_resepKosong(core::App& app);

    platform::Query* qry_pendidikan; // the patient's education id
    platform::Query* qry_puskesmas;  // the health centre's name and district
    platform::Query* qry_resep;      // the patient's visit of today
    // The sheet's caption-less field: the patient's education id.
    QString lbl_pendidikan;

    // Puts the patient's education id on the sheet.
    void RzBitBtn1Click();
    // Fills the sheet and prints it.
    void btn_cetakClick();

    // The sheet laid out from what the datasets and the caller screen hold now.
    platform::ReportPage sheetPage() const;
};
