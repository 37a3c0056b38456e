#include "programs/convert_command.hpp"

#include <cstdio>

#include "programs/command_line.hpp"
#include "convert/conversion.hpp"
#include "host/host_file.hpp"

namespace {

constexpr const char* CONVERT_USAGE = "Usage: garvo-convert [--help] [--version] [--] [TABLE [VALUES]]\n";

// At the root of drive C only administrators may create files by default.
#ifdef _WIN32
constexpr const char* FIXED_FILES_NOTE =
    ",\nwhich needs the right to write at the root of drive C (by default, an\n"
    "administrator's); a named table's values go beside it instead";
#else
constexpr const char* FIXED_FILES_NOTE = "";
#endif

constexpr const char* CONVERT_HELP =
    "Converts TABLE, a grid table of decimal numbers, into VALUES: 33,792 records\n"
    "of ten little-endian binary32 values, 1,351,680 bytes, made by exactly the\n"
    "format's rules. With no operand, converts %s into %s%s.\n"
    "\n"
    "VALUES defaults to TABLE's name with the extension .dat, in TABLE's\n"
    "directory (run7.txt gives run7.dat). TABLE - reads standard input, and then\n"
    "VALUES must be named; VALUES - writes the values to standard output, which\n"
    "must not be a terminal. VALUES is replaced whole once every value is on the\n"
    "disk, or updated in place where it has further hard links; a failed run\n"
    "leaves it as it was.\n"
    "\n"
    "After a completed run, a warning on standard error tells where the values\n"
    "are not what the table says: value fields that give no number, text after\n"
    "a number, a table that ends early. garvo-check TABLE shows each place.\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Exit status: 0 when the values were written, warnings or not; 1 when\n"
    "nothing was converted; 2 when the command line is wrong.\n";

int write_output(const std::string& text) {
  if (const auto error = host::write_text(text)) {
    host::write_error_line(std::string(PROGRAM_NAME) + ": write error: " + error.message());
    return 2;
  }
  return 0;
}

int usage_mistake(const std::string& problem) {
  host::write_error_line(std::string(PROGRAM_NAME) + ": " + problem);
  host::write_error_line(std::string(CONVERT_USAGE, std::string_view(CONVERT_USAGE).size() - 1));
  host::write_error_line(std::string("Try '") + PROGRAM_NAME + " --help' for more information.");
  return 2;
}

bool names_standard_stream(const std::string& operand) { return operand == STANDARD_INPUT_OPERAND; }

// VALUES when it is not named: TABLE's name with the extension .dat.
std::filesystem::path default_values_path(const std::filesystem::path& table) {
  return std::filesystem::path(table).replace_extension(".dat");
}

// Whether two paths name one file: the same name, or one file reached by both.
bool same_file(const std::filesystem::path& a, const std::filesystem::path& b) {
  if (a.lexically_normal() == b.lexically_normal()) {
    return true;
  }
  host::FileIdentity first;
  host::FileIdentity second;
  return !host::identify(a, first) && !host::identify(b, second) && first.device == second.device &&
         first.inode == second.inode;
}

}  // namespace

int run_convert_command(const std::vector<std::string>& arguments) {
  std::vector<const char*> argv = {PROGRAM_NAME};
  for (const std::string& argument : arguments) {
    argv.push_back(argument.c_str());
  }
  const CommandLine command_line =
      read_command_line(static_cast<int>(argv.size()), argv.data(), {}, {}, "table", 2);
  if (!command_line.mistake.empty()) {
    return usage_mistake(command_line.mistake);
  }
  if (command_line.help) {
    char help[4096];
    std::snprintf(help, sizeof help, CONVERT_HELP, INPUT_PATH, OUTPUT_PATH, FIXED_FILES_NOTE);
    return write_output(std::string(CONVERT_USAGE) + help);
  }
  if (command_line.version) {
    return write_output(std::string(PROGRAM_NAME) + " " + GARVO_VERSION + "\n");
  }
  if (command_line.operands.empty()) {
    return run_conversion();
  }
  const std::string& table_operand = command_line.operands[0];
  if (names_standard_stream(table_operand) && command_line.operands.size() < 2) {
    return usage_mistake("standard input as TABLE needs VALUES named");
  }
  const std::filesystem::path table = operand_path(table_operand);
  const std::filesystem::path values =
      command_line.operands.size() == 2 ? operand_path(command_line.operands[1]) : default_values_path(table);
  const bool values_to_standard_output = values == std::filesystem::path(STANDARD_INPUT_OPERAND);
  if (values_to_standard_output && host::is_terminal(host::standard_output())) {
    return usage_mistake("the values are binary: standard output must not be a terminal");
  }
  if (!names_standard_stream(table_operand) && !values_to_standard_output && same_file(table, values)) {
    return usage_mistake("VALUES would replace TABLE itself: " + operand_name(values));
  }

  return run_conversion(table, values, table_operand);
}
