#include "registration/u_RegInputSimpus.h"

Tfrm_RegInputSimpus::Tfrm_RegInputSimpus(core::App& app)
    : core::Form(app, QStringLiteral("frm_RegInputSimpus")) {
    setWindowTitle(QStringLiteral("Register Inbox Simpus"));
}
