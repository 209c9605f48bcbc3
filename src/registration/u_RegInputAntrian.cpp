#include "registration/u_RegInputAntrian.h"

Tfrm_RegInputAntrian::Tfrm_RegInputAntrian(core::App& app)
    : core::Form(app, QStringLiteral("frm_RegInputAntrian")) {
    setWindowTitle(QStringLiteral("Register Inbox Antrian"));
}
