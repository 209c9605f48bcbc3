#pragma once

#include "core/Form.h"
#include "platform/db/Query.h"
#include "platform/ui/DataGrid.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>

// The patients a search found; hands the chosen one to the registration inbox.
class TFormHasilCari : public core::Form {
    Q_OBJECT
public:
    explicit TFormHasilCari(core::App& app);

    platform::DataGrid* DBGrid1;
    QLineEdit* Edit2;          // search text of "Refresh/Cari"
    QPushButton* BitBtn2;      // "Daftarkan/Edit pasien"
    QPushButton* SpeedButton1; // "Refresh/Cari"
    QPushButton* BitBtn1;      // "Keluar"
    QAction* Edit1;            // popup "Edit"
    QAction* KirimSMS1;        // popup "Kirim SMS"; does nothing

    // The search; parameters Namanya (id pattern) and jenenge (name pattern).
    platform::Query* CariPasien;

    QString lbl_inboxes = QStringLiteral("0"); // "1" while opened for a booking
    QString Edit;                              // patient id of a row
    QString Edit3;                             // birth date text of the row handed over

    void BitBtn2Click();
    void Edit1Click();
    void SpeedButton1Click();
    void DBGrid1DblClick();
    void BitBtn1Click();
    void FormClose();

protected:
    void reject() override;

private:
    QString rowText(const QString& title) const;
};
