#pragma once

#include "core/Form.h"

class Tfrm_RegInbox : public core::Form {
    Q_OBJECT
public:
    explicit Tfrm_RegInbox(core::App& app);
};
