// What the tools' command lines share, as GNU tools have it.
#pragma once

#include <algorithm>
#include <initializer_list>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "host/host_file.hpp"
#include "text/program.hpp"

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

// "Usage: PROGRAM [OPTION]... OPERANDS", and a line feed, as GNU tools write it.
std::string usage_line(const Program& program);

// What is wrong with the command line, the usage line and where help is:
// three lines, each ended by a line feed.
std::string usage_message(const Program& program, const std::string& problem);
// Writes usage_message; returns USAGE_STATUS.
int usage_error(const Program& program, std::ostream& errors, const std::string& problem);

// The answer to --version, "PROGRAM VERSION" and a line feed.
std::string version_line(const Program& program);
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
