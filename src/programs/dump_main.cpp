/*
 * Runs run_dump through run_program on the standard streams, unsynchronised from C's stdio before
 * anything is written.
 */
#include <iostream>

#include "programs/dump_command.hpp"
#include "programs/program_main.hpp"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);  // a dump is megabytes of text
  return run_program(argc, argv, DUMP_PROGRAM, [](int count, const char* const* arguments) {
    return run_dump(count, arguments, std::cout, std::cerr);
  });
}
