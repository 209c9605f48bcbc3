#pragma once

#include "core/Form.h"

class TFormCari : public core::Form {
    Q_OBJECT
public:
    explicit TFormCari(core::App& app);
};
