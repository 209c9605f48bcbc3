#pragma once

#include "core/Form.h"

class TFormHasilCari : public core::Form {
    Q_OBJECT
public:
    explicit TFormHasilCari(core::App& app);
};
