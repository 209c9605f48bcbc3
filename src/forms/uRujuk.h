#pragma once

#include "core/Form.h"

class Tfrm_rujuk : public core::Form {
    Q_OBJECT
public:
    explicit Tfrm_rujuk(core::App& app);
};
