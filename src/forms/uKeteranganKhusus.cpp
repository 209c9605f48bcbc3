#include "forms/uKeteranganKhusus.h"

Tfrm_KeteranganKhusus::Tfrm_KeteranganKhusus(core::App& app)
    : core::Form(app, QStringLiteral("frm_KeteranganKhusus")) {
    setWindowTitle(QStringLiteral("Keterangan Khusus"));
}
