/*
 * Returns editions::runProgram's exit code for the TandroReg_u3_2024 deliverable and this command
 * line.
 */
#include "editions/Program.h"

int main(int argc, char** argv) {
    return editions::runProgram(core::Deliverable::TandroReg_u3_2024, argc, argv);
}
