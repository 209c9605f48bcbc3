#pragma once

#include "core/Form.h"

class TFrm_daftar_pasien : public core::Form {
    Q_OBJECT
public:
    explicit TFrm_daftar_pasien(core::App& app);
};
