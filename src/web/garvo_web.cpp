// The page's front: runs one of the three programs' command fronts, as its
// main does, on the arguments the page's script gives, with the table and
// the outputs in a file system that lives in the page's memory. The
// outputs are the programs' own, byte for byte, since nothing else runs.
#include <cstdio>
#include <iostream>

#include "programs/check_command.hpp"
#include "programs/convert_command.hpp"
#include "programs/dump_command.hpp"
#include "programs/program_main.hpp"

namespace {

// The programs by the numbers the page's script names them.
enum class WebProgram { convert = 0, check = 1, dump = 2 };

int run_web_program(WebProgram program, int argc, const char* const* argv) {
  switch (program) {
    case WebProgram::convert:
      return run_program(argc, argv, CONVERT_PROGRAM, run_convert_command);
    case WebProgram::check:
      return run_program(argc, argv, CHECK_PROGRAM, [](int count, const char* const* arguments) {
        return run_check(count, arguments, std::cout, std::cerr, true);
      });
    case WebProgram::dump:
      return run_program(argc, argv, DUMP_PROGRAM, [](int count, const char* const* arguments) {
        return run_dump(count, arguments, std::cout, std::cerr);
      });
  }
  return 2;
}

}  // namespace

// Runs program `program` (0 garvo-convert, 1 garvo-check, 2 garvo-dump)
// with `argv`, its name first; returns its exit status, every byte it wrote
// to standard output and error delivered before it returns.
extern "C" int garvo_run(int program, int argc, const char* const* argv) {
  const int status = run_web_program(static_cast<WebProgram>(program), argc, argv);
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  return status;
}
