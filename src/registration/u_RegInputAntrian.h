#pragma once

#include "registration/RegistrationForm.h"

// Registers the visit of a queued patient that the caller screen hands over
// from its registration list, then lets the caller screen re-code the rows.
class Tfrm_RegInputAntrian : public registration::RegistrationForm {
    Q_OBJECT
public:
    explicit Tfrm_RegInputAntrian(core::App& app);
};
