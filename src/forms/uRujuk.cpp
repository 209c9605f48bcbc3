#include "forms/uRujuk.h"

Tfrm_rujuk::Tfrm_rujuk(core::App& app) : core::Form(app, QStringLiteral("frm_rujuk")) {
    setWindowTitle(QStringLiteral("Rujuk Internal"));
    edt_noIndex = new QLineEdit(this);
    edt_namapasien = new QLineEdit(this);
    edt_noantrian = new QLineEdit(this);
    edt_namapoliasal = new QLineEdit(this);
}
