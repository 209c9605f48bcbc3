#pragma once

#include "core/RegistrationInbox.h"

class Tfrm_RegInbox;

namespace registration {

// Makes the registration inbox reachable by the lists below it as a
// core::RegistrationInbox; the link belongs to the inbox. Returns it.
core::RegistrationInbox* linkInbox(Tfrm_RegInbox& inbox);

} // namespace registration
