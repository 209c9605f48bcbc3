/*
 * Returns editions::runProgram's exit code for the Kelvasi_u1_2024 deliverable and this command
 * line.
 */
#include "editions/Program.h"

int main(int argc, char** argv) {
    return editions::runProgram(core::Deliverable::Kelvasi_u1_2024, argc, argv);
}
