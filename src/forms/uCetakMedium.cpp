/*
 * Builds the medium print form with its object name and title.
 */
#include "forms/uCetakMedium.h"

Tfrm_cetakmedium::Tfrm_cetakmedium(core::App& app) : core::Form(app, QStringLiteral("frm_cetakmedium")) {
    setWindowTitle(QStringLiteral("Cetak Medium"));
}
