#include "forms/uMasukNamaPasien.h"

Tfrm_namapasien::Tfrm_namapasien(core::App& app) : core::Form(app, QStringLiteral("frm_namapasien")) {
    setWindowTitle(QStringLiteral("Nama Pasien"));
}
