#pragma once

#include "core/Form.h"

class Tfrm_namapasien : public core::Form {
    Q_OBJECT
public:
    explicit Tfrm_namapasien(core::App& app);
};
