#include "registration/u_RegInbox.h"

Tfrm_RegInbox::Tfrm_RegInbox(core::App& app) : core::Form(app, QStringLiteral("frm_RegInbox")) {
    setWindowTitle(QStringLiteral("Registrasi Inbox"));
}
