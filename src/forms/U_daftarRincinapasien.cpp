#include "forms/U_daftarRincinapasien.h"

TFrm_daftar_rincian_pasien::TFrm_daftar_rincian_pasien(core::App& app)
    : core::Form(app, QStringLiteral("Frm_daftar_rincian_pasien")) {
    setWindowTitle(QStringLiteral("Daftar Rincian Pasien"));
}
