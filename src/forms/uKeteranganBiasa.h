#pragma once

#include "core/Form.h"

class Tfrm_KeteranganBiasa : public core::Form {
    Q_OBJECT
public:
    explicit Tfrm_KeteranganBiasa(core::App& app);
};
