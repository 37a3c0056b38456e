#include "programs/program_main.hpp"

#include <exception>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/host_file.hpp"
#include "host/operands.hpp"
#include "programs/command_line.hpp"

namespace {

// The file a failure is about, as the user named it: the one a library
// failure names, else the operand opened last.
std::string named_file(const std::filesystem::path& named) {
  const std::filesystem::path& file = named.empty() ? last_operand() : named;
  try {
    return file.empty() ? "" : operand_name(file) + ": ";
  } catch (const std::exception&) {
    return "";  // a name that cannot be spelled: the reason alone
  }
}

int run_front(const std::vector<std::string>& arguments, const Program& program, ProgramFront front) {
  std::vector<const char*> argv = {program.name};
  for (const std::string& argument : arguments) {
    argv.push_back(argument.c_str());
  }
  const std::string start = std::string(program.name) + ": ";
  try {
    return front(static_cast<int>(argv.size()), argv.data());
  } catch (const std::filesystem::filesystem_error& failure) {
    host::write_error_line(start + named_file(failure.path1()) + failure.code().message());
  } catch (const std::bad_alloc&) {
    host::write_error_line(start + named_file({}) + "out of memory");
  } catch (const std::length_error&) {  // a string or buffer longer than memory could hold
    host::write_error_line(start + named_file({}) + "out of memory");
  } catch (const std::exception& failure) {
    host::write_error_line(start + named_file({}) + failure.what());
  }
  return program.failure_status;
}

}  // namespace

int run_program(int argc, const char* const* argv, const Program& program, ProgramFront front) {
  const bool console_of_its_own = host::has_console_of_its_own();
  std::vector<std::string> arguments;
  int status = 2;
  if (const int unspelt = host::arguments(argc, argv, arguments); unspelt != 0) {
    host::write_error_line(std::string(program.name) + ": argument " + std::to_string(unspelt) +
                           " holds half of a UTF-16 pair: only names of whole characters can be given");
  } else {
    status = run_front(arguments, program, front);
  }
  if (console_of_its_own) {
    host::wait_for_enter();
  }
  return status;
}
