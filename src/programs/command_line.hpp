// What the tools' command lines share, as GNU tools have it.
#pragma once

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "host/host_file.hpp"

// A command line read the GNU way: --help and --version answer at once, "--"
// ends the options, and the tool says how many operands it takes.
struct CommandLine {
  bool help = false;
  bool version = false;
  std::vector<std::string> operands;
  std::vector<std::pair<std::string_view, std::string>> values;  // options with a value, as given
  std::vector<std::string_view> flags;  // the tool's options without a value that were given
  std::string mistake;                  // what is wrong with it; empty when nothing is

  bool has(std::string_view flag) const { return std::find(flags.begin(), flags.end(), flag) != flags.end(); }
  // The value last given to an option, or nothing.
  const std::string* value_of(std::string_view option) const {
    const auto given =
        std::find_if(values.rbegin(), values.rend(), [&](const auto& v) { return v.first == option; });
    return given == values.rend() ? nullptr : &given->second;
  }
};

// Reads the command line. `value_options` are the tool's options that take
// a value ("--name N" or "--name=N"); `flag_options` its options without a
// value; `max_operands` is how many operands the tool takes.
CommandLine read_command_line(int argc, const char* const* argv,
                              std::initializer_list<std::string_view> value_options,
                              std::initializer_list<std::string_view> flag_options,
                              std::size_t max_operands = 1);

// The exit statuses of the two families GNU tools have. A converter (as cp
// and cat) ends 0 when it has done its work and 1 when it failed; a comparer
// (as diff and grep) 0 when it found nothing to report, 1 when it did, and 2
// on trouble. Both end 2 when the command line is wrong.
inline constexpr int CONVERTER_FAILURE = 1;
inline constexpr int COMPARER_TROUBLE = 2;
inline constexpr int USAGE_STATUS = 2;

// What the shared messages need of a program: its name, its operands as
// the usage line shows them ("[TABLE [VALUES]]"), and its family's exit
// status for a failure.
struct Program {
  const char* name;
  const char* operands;
  int failure_status;
};

// "Usage: PROGRAM [OPTION]... OPERANDS", and a line feed, as GNU tools write it.
std::string usage_line(const Program& program);

// The file an operand names: the operand's bytes are UTF-8 on every host.
std::filesystem::path operand_path(std::string_view operand);

// What is wrong with the command line, the usage line and where help is:
// three lines, each ended by a line feed.
std::string usage_message(const Program& program, const std::string& problem);
// Writes usage_message; returns USAGE_STATUS.
int usage_error(const Program& program, std::ostream& errors, const std::string& problem);

// The answer to --version.
void print_version(const Program& program, std::ostream& out);

// When diagnostics are in colour, as --color=WHEN says.
enum class ColourChoice { automatic, always, never };
// --color's value, "auto" when `when` is null; nothing when it is none of
// auto, always and never.
std::optional<ColourChoice> read_colour_choice(const std::string* when);
// Whether diagnostics written to `stream` are in colour: always, or
// automatic where the stream is a terminal that shows colour and NO_COLOR is
// not set to anything. `stream` is null where the diagnostics go to no file
// of the process's (a string of a test's).
bool uses_colour(ColourChoice choice, const host::File* stream);

// The operand "-" is standard input, as GNU tools take it; reports call it
// "<stdin>", as compilers do.
inline constexpr std::string_view STANDARD_INPUT_OPERAND = "-";
inline constexpr std::string_view STANDARD_INPUT_NAME = "<stdin>";

// Opens the file an operand names for reading, or takes standard input.
std::error_code open_operand(const std::filesystem::path& operand, host::File& file);
// The operand opened last, or an empty path: the file a failure that names
// none of its own (memory running out) is about.
const std::filesystem::path& last_operand();
// Reads the file an operand names, or standard input, up to `limit` bytes.
std::error_code read_operand(const std::filesystem::path& operand, std::size_t limit, std::string& bytes);
// The operand's name in reports.
std::string operand_name(const std::filesystem::path& operand);
// The operand as a shell reads it back, for a command a message suggests:
// quoted where it holds anything but the characters of plain names.
std::string as_shell_word(const std::string& operand);

// Why the last write to `out` failed, or nothing when it did not. Asked at
// once after the write, before another call can change the reason.
std::error_code output_error(const std::ostream& out);
// "PROGRAM: write error: REASON", as cat says it, for a failed write to
// standard output; without a line feed.
std::string write_error_message(const Program& program, std::error_code reason);
// Writes write_error_message; returns the program's failure status.
int write_error(const Program& program, std::ostream& errors, std::error_code reason);
// Flushes `out`; returns `status`, or write_error's when the flush fails.
int finish_output(const Program& program, std::ostream& out, std::ostream& errors, int status);
