/*
 * Returns editions::runProgram's exit code for the TandroReg_2023 deliverable and this command
 * line.
 */
#include "editions/Program.h"

int main(int argc, char** argv) {
    return editions::runProgram(core::Deliverable::TandroReg_2023, argc, argv);
}
