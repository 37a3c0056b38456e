/*
 * Reads garvo-dump's arguments and picks one outcome: the help or version text, a picture and
 * numpy file, or the table on `out`. Command line mistakes return through usage_error before
 * VALUES is handed on, and the status of the chosen writer is returned as it stands.
 */
#include "programs/dump_command.hpp"

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "convert/conversion.hpp"
#include "convert/value_file.hpp"
#include "dump/value_dump.hpp"
#include "host/operands.hpp"
#include "programs/command_line.hpp"
#include "text/diagnostics.hpp"

int run_dump(int argc, const char* const* argv, std::ostream& out, std::ostream& errors) {
  // Both options take a file name. The operand limit is left at its default of 1, so a second
  // VALUES is a mistake.
  const CommandLine command_line = read_command_line(argc, argv, {"--picture", "--npy"}, {});
  if (!command_line.mistake.empty()) {
    return usage_error(DUMP_PROGRAM, errors, command_line.mistake);
  }
  if (command_line.help) {
    out << usage_line(DUMP_PROGRAM) << "Writes VALUES (default: the converter's output, " << OUTPUT_PATH
        << "; - for standard\n"
           "input) as a table in the converter's input layout, one line per record: the\n"
           "grid indices, then the ten values, each as the shortest decimal that reads\n"
           "back to the same bits (infinities as 1e39 and -1e39). garvo-convert turns the\n"
           "table into the same value file again.\n"
           "\n"
           "With --picture or --npy, no table is written: --picture writes PNG, a picture\n"
           "of the values (a panel for each value field, a tile for each a, rows b and\n"
           "columns c; viridis colours from each panel's least to its greatest finite\n"
           "value); --npy writes NPY, a numpy file of the grid, shape (32, 32, 33, 10).\n"
           "\n"
           "  --picture PNG  write a picture of the values to PNG\n"
           "  --npy NPY      write the values as a numpy .npy file to NPY\n"
           "  --help         show this help and exit\n"
           "  --version      show the version and exit\n"
           "\n"
           "Exit status: 0 when every value was written (a picture or numpy file holds\n"
           "NaN as it is); 1 when VALUES cannot be read or is not a value file of\n"
        << grouped(VALUE_FILE_SIZE)
        << " bytes, when a value is not a number (written to the table as nan, which\n"
           "no table can hold), or when the table, picture or numpy file cannot be\n"
           "written; 2 when the command line is wrong.\n";
    return finish_output(DUMP_PROGRAM, out, errors, 0);
  }
  if (command_line.version) {
    print_version(DUMP_PROGRAM, out);
    return finish_output(DUMP_PROGRAM, out, errors, 0);
  }
  const std::filesystem::path values =
      command_line.operands.empty() ? OUTPUT_PATH : operand_path(command_line.operands.front());
  // An empty name comes from "--npy=" or from "--npy" as the last argument. Each value given is
  // checked, not just the last one for its option, so "--npy= --npy x.npy" is refused too.
  for (const auto& [option, file] : command_line.values) {
    if (file.empty()) {
      return usage_error(DUMP_PROGRAM, errors, std::string(option) + " needs a file name");
    }
  }
  // Keeps an option that was not given (nullopt) apart from one with a name. When an option is
  // repeated, value_of picks the last.
  const auto given = [&](std::string_view option) {
    const std::string* file = command_line.value_of(option);
    return file ? std::optional<std::string>(*file) : std::nullopt;
  };
  const std::optional<std::string> picture = given("--picture");
  const std::optional<std::string> npy = given("--npy");
  // Both may be asked for in one run, so a single call gets the two optional names. `out` is not
  // passed on, because no table is written then.
  if (picture || npy) {
    return write_picture_and_npy(values, picture, npy, errors);
  }
  return dump_values(values, out, errors);
}
