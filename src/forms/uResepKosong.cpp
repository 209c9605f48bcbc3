#include "forms/uResepKosong.h"

Tfrm_resepKosong::Tfrm_resepKosong(core::App& app) : core::Form(app, QStringLiteral("frm_resepKosong")) {
    setWindowTitle(QStringLiteral("Lembar Pendaftaran"));
}
