#pragma once

#include "core/Form.h"

class Tfrm_RegInputSimpus : public core::Form {
    Q_OBJECT
public:
    explicit Tfrm_RegInputSimpus(core::App& app);
};
