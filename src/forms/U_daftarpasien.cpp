#include "forms/U_daftarpasien.h"

TFrm_daftar_pasien::TFrm_daftar_pasien(core::App& app)
    : core::Form(app, QStringLiteral("Frm_daftar_pasien")) {
    setWindowTitle(QStringLiteral("Daftar Pasien Online"));
}
