#pragma once

#include "registration/RegistrationForm.h"

// Registers a patient the caller screen hands over: queue rows and visit.
class Tfrm_RegInputSimpus : public registration::RegistrationForm {
    Q_OBJECT
public:
    explicit Tfrm_RegInputSimpus(core::App& app);
};
