#pragma once

#include "core/Form.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

// Moves the current queue entry from this desk to another clinic: its rows
// kept under this desk wait again under the chosen clinic, and its cashier
// and pharmacy rows follow.
class Tfrm_rujuk : public core::Form {
    Q_OBJECT
public:
    explicit Tfrm_rujuk(core::App& app);

    // Filled by the caller screen from the list row last clicked.
    QLineEdit* edt_noIndex;
    QLineEdit* edt_namapasien;
    QLineEdit* edt_noantrian;
    QLineEdit* edt_namapoliasal;
    QComboBox* ComboBox1; // "Ruang Rujukan": the target clinic
    QPushButton* btn_simpan;
    QPushButton* btn_close;
    // Working date of the caller screen, copied when the dialog opens.
    QString lbl_date = QStringLiteral("lbl_date");

    void FormShow() override;
    void btn_simpanClick();
    void btn_closeClick();
    // Empties the fields the caller screen fills.
    void FormClose();

protected:
    void done(int result) override;
};
