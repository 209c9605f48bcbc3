#pragma once

#include "forms/uKeteranganBiasa.h"

// The special-patient note: finger_unit.flag becomes "Ya-" and the text, which
// the queue lists highlight.
class Tfrm_KeteranganKhusus : public NoteDialog {
    Q_OBJECT
public:
    explicit Tfrm_KeteranganKhusus(core::App& app);
};
