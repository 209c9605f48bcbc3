#include "forms/uResepKosong.h"

Tfrm_resepKosong::Tfrm_resepKosong(core::App& app) : core::Form(app, QStringLiteral("frm_resepKosong")) {
    setWindowTitle(QStringLiteral("Lembar Pendaftaran"));
}

// Filled in together with the sheet's layout.
void Tfrm_resepKosong::RzBitBtn1Click() {}

// Filled in together with the sheet's layout.
void Tfrm_resepKosong::btn_cetakClick() {}
