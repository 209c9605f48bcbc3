#pragma once

#include "core/Form.h"

#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>

class Tfrm_RegInbox : public core::Form {
    Q_OBJECT
public:
    explicit Tfrm_RegInbox(core::App& app);

    // Visit fields, filled by the booking list's row click.
    QDateEdit* tgl_smsinbox;
    QDateEdit* tgl_kunjunganinbox;
    QLineEdit* edt_nohpinbox;
    QLabel* lbl_poli;

    // Patient fields, filled by the patient search result.
    QLineEdit* edt_noindexinbox;
    QLineEdit* edt_nobpjsinbox;
    QLineEdit* edt_namakkinbox;
    QLineEdit* edt_namapasieninbox;
    QLineEdit* edt_jeniskelamininbox;
    QDateEdit* tgl_lahirinbox;
    QLineEdit* edt_namajenispasien;
};
