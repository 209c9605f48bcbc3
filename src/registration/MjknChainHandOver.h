#pragma once

#include "registration/MjknChain.h"

namespace registration {

class RegistrationForm;

// Puts the booking's and the patient's values the check-in hands over into
// the fields of a registration form (the booking inbox or the visit form),
// where the form shows them and its steps read them.
void showHandOver(RegistrationForm& form, const MjknInboxFields& values);

} // namespace registration
