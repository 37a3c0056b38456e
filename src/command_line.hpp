// What the tools' command lines share, as GNU tools have it.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

// A command line read the GNU way: --help and --version answer at once, "--"
// ends the options, and there is one operand at most.
struct CommandLine {
  bool help = false;
  bool version = false;
  std::optional<std::string> operand;
  std::optional<std::string> option_value;  // of the tool's one option that takes a value, if given
  std::string mistake;                      // what is wrong with it; empty when nothing is
};

// Reads the command line. `value_option` names the tool's option that takes
// a value ("--name N" or "--name=N"), or is empty; `operand_name` says what
// the operand is, for the message when there are two.
CommandLine read_command_line(int argc, const char* const* argv, std::string_view value_option,
                              std::string_view operand_name);

// Says what is wrong with the command line, and where help is; returns the
// exit status for it, 2.
int usage_error(const char* program, const char* usage, std::ostream& errors, const std::string& problem);

// The answer to --version.
void print_version(const char* program, std::ostream& out);
