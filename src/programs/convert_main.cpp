#include "convert/conversion.hpp"
#include "programs/convert_command.hpp"
#include "programs/program_main.hpp"

int main(int argc, char** argv) { return run_program(argc, argv, {PROGRAM_NAME, 1, run_convert_command}); }
