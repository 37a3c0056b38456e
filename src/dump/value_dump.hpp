// The value file dump: a value file back as a table in the input's own
// layout, which the converter turns into the same value file again.
#pragma once

#include <filesystem>
#include <iosfwd>

#include "programs/command_line.hpp"

inline constexpr const char* DUMP_PROGRAM_NAME = "garvo-dump";
inline constexpr Program DUMP_PROGRAM{DUMP_PROGRAM_NAME, "[VALUES]", CONVERTER_FAILURE};

// Writes the value file at `path` to `table`, one line per record. Returns
// the exit status: 0 when every value was written, 1 when a value is not a
// number (written as nan, which no table can hold; each is reported on
// `errors`), 2 when the file cannot be read or is not a value file.
int dump_values(const std::filesystem::path& path, std::ostream& table, std::ostream& errors);

// Writes the shortest text that reads back to `value` (infinities as 1e39
// and -1e39, which overflow to them); returns its end. 16 characters suffice.
char* write_value_text(float value, char* at, char* end);

// The program: parses the command line and dumps. Returns the exit status.
int run_dump(int argc, const char* const* argv, std::ostream& out, std::ostream& errors);
