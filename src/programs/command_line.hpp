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
#include <vector>

#include "host/host_file.hpp"

// A command line read the GNU way: --help and --version answer at once, "--"
// ends the options, and the tool says how many operands it takes.
struct CommandLine {
  bool help = false;
  bool version = false;
  std::vector<std::string> operands;
  std::optional<std::string> option_value;  // of the tool's one option that takes a value, if given
  std::vector<std::string_view> flags;      // the tool's options without a value that were given
  std::string mistake;                      // what is wrong with it; empty when nothing is

  bool has(std::string_view flag) const { return std::find(flags.begin(), flags.end(), flag) != flags.end(); }
};

// Reads the command line. `value_option` names the tool's option that takes
// a value ("--name N" or "--name=N"), or is empty; `flag_options` are its
// options without a value; `operand_name` says what the operand is, for the
// message when a tool that takes one is given two; `max_operands` is how
// many the tool takes.
CommandLine read_command_line(int argc, const char* const* argv, std::string_view value_option,
                              std::initializer_list<std::string_view> flag_options,
                              std::string_view operand_name, std::size_t max_operands = 1);

// The file an operand names: the operand's bytes are UTF-8 on every host.
std::filesystem::path operand_path(std::string_view operand);

// Says what is wrong with the command line, and where help is; returns the
// exit status for it, 2.
int usage_error(const char* program, const char* usage, std::ostream& errors, const std::string& problem);

// The answer to --version.
void print_version(const char* program, std::ostream& out);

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

// Why the last write to `out` failed, or nothing when it did not. Asked at
// once after the write, before another call can change the reason.
std::error_code output_error(const std::ostream& out);
// Says "PROGRAM: write error: REASON", as GNU tools do; returns the exit
// status for it, 2.
int write_error(const char* program, std::ostream& errors, std::error_code reason);
// Flushes `out`; returns `status`, or write_error's when the flush fails.
int finish_output(const char* program, std::ostream& out, std::ostream& errors, int status);
