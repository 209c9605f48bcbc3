/*
 * Declares the patient input form, which is constructed from the application object alone.
 */
#pragma once

#include "core/Form.h"

class Tfrm_inputpasien : public core::Form {
    Q_OBJECT
public:
    explicit Tfrm_inputpasien(core::App& app);
};
