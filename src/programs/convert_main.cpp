/*
 * Runs run_convert_command through run_program, which turns its exceptions into CONVERT_PROGRAM's
 * failure status.
 */
#include "convert/conversion.hpp"
#include "programs/convert_command.hpp"
#include "programs/program_main.hpp"

int main(int argc, char** argv) { return run_program(argc, argv, CONVERT_PROGRAM, run_convert_command); }
