/*
 * Declares a form type whose constructor only takes the app.
 */
#pragma once

#include "core/Form.h"

class Tfrm_cetakbasic : public core::Form {
    Q_OBJECT
public:
    explicit Tfrm_cetakbasic(core::App& app);
};
