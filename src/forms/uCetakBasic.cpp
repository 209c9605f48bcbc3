/*
 * Builds the basic print form with its object name and title.
 */
#include "forms/uCetakBasic.h"

Tfrm_cetakbasic::Tfrm_cetakbasic(core::App& app) : core::Form(app, QStringLiteral("frm_cetakbasic")) {
    setWindowTitle(QStringLiteral("Cetak Basic"));
}
