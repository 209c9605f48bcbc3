#include "forms/uKeteranganBiasa.h"

Tfrm_KeteranganBiasa::Tfrm_KeteranganBiasa(core::App& app)
    : core::Form(app, QStringLiteral("frm_KeteranganBiasa")) {
    setWindowTitle(QStringLiteral("Keterangan"));
}
