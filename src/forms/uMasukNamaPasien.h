#pragma once

#include "core/Form.h"
#include "platform/db/Query.h"

#include <QLineEdit>
#include <QPushButton>

namespace platform {
class DataGrid;
}

// Looks a patient up by index number and attaches the patient to a walk-in
// ticket: every queue row of the ticket's code on the workstation's day.
class Tfrm_namapasien : public core::Form {
    Q_OBJECT
public:
    explicit Tfrm_namapasien(core::App& app);

    // Clinic queue code of the registration row last clicked on the caller screen.
    QString lbl_kodeantrian = QStringLiteral("lbl_kodeantrian");
    // Day of the queue rows, "yyyy-mm-dd", set when the dialog opens.
    QString lbl_date = QStringLiteral("lbl_date");
    // The chosen patient; empty until a search or a pick chooses one.
    QString lbl_NoIndexPasien;
    QString lbl_NamaPasien;
    QString lbl_usia;
    QString lbl_jenis;
    QString lbl_kartu;

    // The ticket a save writes to, shown before saving: its code and the
    // patient name its queue rows carry now.
    QLineEdit* edt_kodeantrian;
    QLineEdit* edt_namaantrian;
    QLineEdit* RzEdit1;     // "Masukan No Index Pasien"
    QPushButton* RzBitBtn1; // "Cari"
    platform::DataGrid* DBGridEh1;
    QPushButton* RzBitBtn3;   // "Simpan"
    QPushButton* RzBitBtn2;   // "Keluar"
    platform::Query* ZQuery1; // search result, also runs the save

    void FormShow() override;
    void RzBitBtn1Click();
    void RzEdit1KeyPress(QChar key);
    void DBGridEh1CellClick();
    void RzBitBtn3Click();
    void RzBitBtn2Click();

private:
    void choose(const platform::Query& q);
    // Takes the ticket the dialog writes to when it opens; false when no
    // queue row of the day carries its code.
    void takeTicket();
    QString m_code;
    bool m_hasTicket = false;
};
