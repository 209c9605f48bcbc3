/*
 * Builds the empty patient input form, setting only its window title.
 */
#include "forms/u_InputPasien.h"

Tfrm_inputpasien::Tfrm_inputpasien(core::App& app) : core::Form(app, QStringLiteral("frm_inputpasien")) {
    setWindowTitle(QStringLiteral("Input Pasien"));
}
