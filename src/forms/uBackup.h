/*
 * Declares a form type whose constructor only takes the app.
 */
#pragma once

#include "core/Form.h"

class Tfrm_backup : public core::Form {
    Q_OBJECT
public:
    explicit Tfrm_backup(core::App& app);
};
