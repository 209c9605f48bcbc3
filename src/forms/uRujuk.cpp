#include "forms/uRujuk.h"

Tfrm_rujuk::Tfrm_rujuk(core::App& app) : core::Form(app, QStringLiteral("frm_rujuk")) {
    setWindowTitle(QStringLiteral("Rujuk Internal"));
}
