/*
 * Declares a form titled for patient data conversion; it adds no members of its own.
 */
#pragma once

#include "core/Form.h"

class Tfrm_konvert : public core::Form {
    Q_OBJECT
public:
    explicit Tfrm_konvert(core::App& app);
};
