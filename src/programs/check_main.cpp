/*
 * Runs run_check through run_program, on the process's own standard streams, which may show
 * colour.
 */
#include <iostream>

#include "programs/check_command.hpp"
#include "programs/program_main.hpp"

int main(int argc, char** argv) {
  return run_program(argc, argv, CHECK_PROGRAM, [](int count, const char* const* arguments) {
    return run_check(count, arguments, std::cout, std::cerr, true);
  });
}
