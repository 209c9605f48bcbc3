#pragma once

#include "core/Form.h"

class Tfrm_RegInputAntrian : public core::Form {
    Q_OBJECT
public:
    explicit Tfrm_RegInputAntrian(core::App& app);
};
