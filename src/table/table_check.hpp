// The table checker: reads a table exactly as the converter does and tells,
// in the form compilers use, every place where the format's rules change,
// drop or invent what the table says.
#pragma once

#include <cstddef>
#include <filesystem>
#include <iosfwd>
#include <string_view>

#include "programs/command_line.hpp"

inline constexpr const char* CHECK_PROGRAM_NAME = "garvo-check";
inline constexpr Program CHECK_PROGRAM{CHECK_PROGRAM_NAME, "[TABLE]", COMPARER_TROUBLE};
inline constexpr std::size_t DEFAULT_MAX_WARNINGS = 10;

struct CheckOptions {
  std::filesystem::path table;
  std::size_t max_warnings = DEFAULT_MAX_WARNINGS;  // shown of each kind; 0 shows all
  bool grid_check = true;                           // compare the index fields with the grid
  bool backup = true;                               // --fix keeps the table as it was as TABLE~
  bool show_source = true;                          // each diagnostic followed by its line and a caret
  bool colour = false;                              // the report's diagnostics in colour, for a terminal
  bool out_of_range_as_one = false;  // one warning for every value beyond binary32 (a fixed table)
};

// Checks the table; writes the warnings and a summary to `report`, and a
// failure to read the table to `errors`. Returns the exit status: 0 when
// there is nothing to report, 1 when there are warnings, 2 when the table
// cannot be read.
int check_table(const CheckOptions& options, std::ostream& report, std::ostream& errors);
// The same for a table already in memory, named options.table in the report.
int check_table_text(const CheckOptions& options, std::string_view table, std::ostream& report,
                     std::ostream& errors);

// The program: parses the command line and checks. Returns the exit status.
// `standard_streams` says that `out` and `errors` write to the process's
// standard output and error, whose terminals can show colour.
int run_check(int argc, const char* const* argv, std::ostream& out, std::ostream& errors,
              bool standard_streams = false);
