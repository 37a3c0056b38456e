// The files the programs' operands name: a path, or "-" for standard input,
// and the names reports show for them.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "host/host_file.hpp"

// The file an operand names: the operand's bytes are UTF-8 on every host.
std::filesystem::path operand_path(std::string_view operand);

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
