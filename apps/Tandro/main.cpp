/*
 * Returns editions::runProgram's exit code for the Tandro deliverable and this command line.
 */
#include "editions/Program.h"

int main(int argc, char** argv) {
    return editions::runProgram(core::Deliverable::Tandro, argc, argv);
}
