#include "forms/uKeteranganKhusus.h"

namespace {

// flag holds at most 250 characters; the "Ya-" before the note takes three.
constexpr int kFlagLength = 250;
const QString kSpecialPrefix = QStringLiteral("Ya-");

} // namespace

Tfrm_KeteranganKhusus::Tfrm_KeteranganKhusus(core::App& app)
    : NoteDialog(app, QStringLiteral("frm_KeteranganKhusus"), QStringLiteral("Keterangan Khusus"),
                 QStringLiteral("Keterangan Khusus :"), kFlagLength - int(kSpecialPrefix.size()),
                 QStringLiteral("flag=\"") + kSpecialPrefix + QStringLiteral("%3\"")) {}
