#pragma once

#include "core/Form.h"

class Tfrm_KeteranganKhusus : public core::Form {
    Q_OBJECT
public:
    explicit Tfrm_KeteranganKhusus(core::App& app);
};
