#include "registration/u_RegInbox.h"

Tfrm_RegInbox::Tfrm_RegInbox(core::App& app) : core::Form(app, QStringLiteral("frm_RegInbox")) {
    setWindowTitle(QStringLiteral("Register Inbox"));
    tgl_smsinbox = new QDateEdit(this);
    tgl_kunjunganinbox = new QDateEdit(this);
    edt_nohpinbox = new QLineEdit(this);
    lbl_poli = new QLabel(this);
    edt_noindexinbox = new QLineEdit(this);
    edt_nobpjsinbox = new QLineEdit(this);
    edt_namakkinbox = new QLineEdit(this);
    edt_namapasieninbox = new QLineEdit(this);
    edt_jeniskelamininbox = new QLineEdit(this);
    tgl_lahirinbox = new QDateEdit(this);
    edt_namajenispasien = new QLineEdit(this);
}
