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
  std::vector<std::pair<std::string_view, std::string>> option_values;  // the options with a value given
  std::vector<std::string_view> flags;  // the tool's options without a value that were given
  std::string mistake;                  // what is wrong with it; empty when nothing is

  bool has(std::string_view flag) const { return std::find(flags.begin(), flags.end(), flag) != flags.end(); }
  // The value given to `option` last, if any.
  std::optional<std::string> value_of(std::string_view option) const {
    const auto given = std::find_if(option_values.rbegin(), option_values.rend(),
                                    [option](const auto& value) { return value.first == option; });
    return given == option_values.rend() ? std::nullopt : std::optional<std::string>(given->second);
  }
};

// Reads the command line. `value_options` are the tool's options that take
// a value ("--name N" or "--name=N"); `flag_options` are its
// options without a value; `operand_name` says what the operand is, for the
// message when a tool that takes one is given two; `max_operands` is how
// many the tool takes.
CommandLine read_command_line(int argc, const char* const* argv,
                              std::initializer_list<std::string_view> value_options,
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
