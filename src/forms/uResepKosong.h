#pragma once

#include "core/Form.h"

class Tfrm_resepKosong : public core::Form {
    Q_OBJECT
public:
    explicit Tfrm_resepKosong(core::App& app);
};
