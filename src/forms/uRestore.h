/*
 * Declares the restore form, which is constructed from the application object alone.
 */
#pragma once

#include "core/Form.h"

class Tfrm_restore : public core::Form {
    Q_OBJECT
public:
    explicit Tfrm_restore(core::App& app);
};
