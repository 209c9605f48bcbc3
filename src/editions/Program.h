#pragma once

#include "core/Edition.h"

namespace editions {

// The program block of a deliverable: creates the form set, shows the main
// window and runs the message loop.
int runProgram(core::Deliverable deliverable, int argc, char** argv);

} // namespace editions
