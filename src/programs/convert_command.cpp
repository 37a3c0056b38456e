/*
 * Works out which table to convert and where its values go, then hands both to run_conversion and
 * returns the exit status. Parsing mistakes, help, version, the colour word and the operands are
 * dealt with in that order, and each refusal returns before a conversion starts. Usage mistakes
 * give USAGE_STATUS, while help or version text that cannot be written gives the program's failure
 * status.
 */
#include "programs/convert_command.hpp"

#include <cstdio>

#include "convert/conversion.hpp"
#include "host/host_file.hpp"
#include "programs/command_line.hpp"

namespace {

// At the root of drive C only administrators may create files by default.
#ifdef _WIN32
constexpr const char* FIXED_FILES_NOTE =
    ",\nwhich needs the right to write at the root of drive C (by default, an\n"
    "administrator's); a named table's values go beside it instead";
#else
constexpr const char* FIXED_FILES_NOTE = "";
#endif

// This is a printf format: its three %s take the input path, the output path and FIXED_FILES_NOTE,
// in that order. A percent sign meant as text would have to be doubled.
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
    "a number, a table that ends early, records shifted from the grid points\n"
    "their lines name. garvo-check TABLE shows each place.\n"
    "\n"
    "  --color=WHEN  warnings in colour: auto (on a terminal, unless NO_COLOR is\n"
    "                set), always or never; auto by default\n"
    "  --help        show this help and exit\n"
    "  --version     show the version and exit\n"
    "\n"
    "Exit status: 0 when the values were written, warnings or not; 1 when the\n"
    "run failed, and one line on standard error says why; 2 when the command\n"
    "line is wrong.\n";

int write_output(const std::string& text) {
  if (const auto error = host::write_text(text)) {
    host::write_error_line(write_error_message(CONVERT_PROGRAM, error));
    return CONVERT_PROGRAM.failure_status;
  }
  return 0;
}

// Line by line: the host ends each line its own way.
int usage_mistake(const std::string& problem) {
  const std::string message = usage_message(CONVERT_PROGRAM, problem);
  // usage_message ends with a line feed, so find succeeds on every pass. Without that last one,
  // end would be npos, end + 1 would wrap to 0 and the loop would start over for ever.
  for (std::size_t start = 0, end = 0; start < message.size(); start = end + 1) {
    end = message.find('\n', start);
    host::write_error_line(std::string_view(message).substr(start, end - start));
  }
  return USAGE_STATUS;
}

bool names_standard_stream(const std::string& operand) { return operand == STANDARD_INPUT_OPERAND; }

// VALUES when it is not named: TABLE's name with the extension .dat.
std::filesystem::path default_values_path(const std::filesystem::path& table) {
  // Works on a copy, since replace_extension changes its path in place. Only the last extension
  // goes: a.b.txt gives a.b.dat. A table already named run7.dat gives itself, which same_file
  // catches later.
  return std::filesystem::path(table).replace_extension(".dat");
}

// Whether two paths name one file: the same name, or one file reached by both.
bool same_file(const std::filesystem::path& a, const std::filesystem::path& b) {
  // Names are compared first, so that equal ones match even when no such file can be identified:
  // x/../t.txt and t.txt are one name.
  if (a.lexically_normal() == b.lexically_normal()) {
    return true;
  }
  host::FileIdentity first;
  host::FileIdentity second;
  // identify's result is false on success. If either file cannot be identified, as when VALUES
  // does not exist yet, the two count as different. Inode numbers are unique only within a device,
  // so both must agree.
  return !host::identify(a, first) && !host::identify(b, second) && first.device == second.device &&
         first.inode == second.inode;
}

// A console of the program's own closes when the run ends, and a clean run
// says nothing: there a person is told what was converted.
int say_when_alone(int status, const std::filesystem::path& table, const std::filesystem::path& values) {
  // Any other status passes through unchanged. If the message itself cannot be written, a
  // successful run ends with the failure status.
  if (status == 0 && host::has_console_of_its_own()) {
    return write_output(std::string(CONVERT_PROGRAM.name) + ": converted " + operand_name(table) + " into " +
                        operand_name(values) + "\n");
  }
  return status;
}

}  // namespace

int run_convert_command(int argc, const char* const* argv) {
  const CommandLine command_line = read_command_line(argc, argv, {"--color"}, {}, 2);
  if (!command_line.mistake.empty()) {
    return usage_mistake(command_line.mistake);
  }
  if (command_line.help) {
    // snprintf cuts the text short if it outgrows this buffer, so a longer CONVERT_HELP may need a
    // larger one. The usage line is added outside it.
    char help[4096];
    std::snprintf(help, sizeof help, CONVERT_HELP, INPUT_PATH, OUTPUT_PATH, FIXED_FILES_NOTE);
    return write_output(usage_line(CONVERT_PROGRAM) + help);
  }
  if (command_line.version) {
    return write_output(version_line(CONVERT_PROGRAM));
  }
  const std::string* colour_when = command_line.value_of("--color");
  const std::optional<ColourChoice> colour_choice = read_colour_choice(colour_when);
  if (!colour_choice) {
    // colour_when is not null here: a missing --color reads as "auto", which is a valid choice.
    return usage_mistake("--color needs auto, always or never, not '" + *colour_when + "'");
  }
  const host::File errors = host::standard_error();
  // Colour is decided for standard error, where the warnings go, even if standard output is
  // redirected.
  const bool colour = uses_colour(*colour_choice, &errors);
  if (command_line.operands.empty()) {
    return say_when_alone(run_conversion(colour), INPUT_PATH, OUTPUT_PATH);
  }
  const std::string& table_operand = command_line.operands[0];
  // Without this the default name would be made from the operand "-" itself, giving a file called
  // -.dat.
  if (names_standard_stream(table_operand) && command_line.operands.size() < 2) {
    return usage_mistake("standard input as TABLE needs VALUES named");
  }
  const std::filesystem::path table = operand_path(table_operand);
  const bool values_named = command_line.operands.size() == 2;
  const std::filesystem::path values =
      values_named ? operand_path(command_line.operands[1]) : default_values_path(table);
  // A default name ends in .dat, so only a VALUES that the user named can match here.
  const bool values_to_standard_output = values == std::filesystem::path(STANDARD_INPUT_OPERAND);
  if (values_to_standard_output && host::is_terminal(host::standard_output())) {
    return usage_mistake("the values are binary: standard output must not be a terminal");
  }
  // Standard streams have no path to compare, so the test is made only when both sides are files.
  // It must come before run_conversion, which would otherwise write over its own input.
  if (!names_standard_stream(table_operand) && !values_to_standard_output && same_file(table, values)) {
    return usage_mistake(values_named
                             ? "VALUES would replace TABLE itself: " + operand_name(values)
                             : "the default VALUES, TABLE's name with .dat, would replace TABLE itself: " +
                                   operand_name(values) + "; name VALUES");
  }

  return say_when_alone(run_conversion(table, values, table_operand, colour), table, values);
}
