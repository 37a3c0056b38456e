// The table checker: reads a table exactly as the converter does and tells,
// in the form compilers use, every place where the format's rules change,
// drop or invent what the table says.
#pragma once

#include <cstddef>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "convert/table_input.hpp"
#include "table/check_kinds.hpp"
#include "table/opened_table.hpp"

inline constexpr std::size_t DEFAULT_MAX_WARNINGS = 10;

// The records one warning is about, from `first`, each a grid point of the
// value file; none for a warning about lines the run never reads.
struct WarnedRecords {
  CheckKind kind;
  int first = 0;
  int count = 0;
  friend bool operator==(const WarnedRecords&, const WarnedRecords&) = default;
};

struct CheckOptions {
  std::filesystem::path table;
  std::size_t max_warnings = DEFAULT_MAX_WARNINGS;  // shown of each kind; 0 shows all
  bool grid_check = true;                           // compare the index fields with the grid
  bool backup = true;                               // --fix keeps the table as it was as TABLE~
  bool show_source = true;                          // each diagnostic followed by its line and a caret
  bool colour = false;                              // the report's diagnostics in colour, for a terminal
  // When given: every warning's records, those not shown too, and the value
  // file's bytes as the converter would write them from the table.
  std::vector<WarnedRecords>* warned_records = nullptr;
  std::string* converted_values = nullptr;
};

// Checks an opened table, as check_table does, and closes it.
int check_opened_table(const CheckOptions& options, OpenedTable& table, std::ostream& report,
                       std::ostream& errors);

// Opens and checks the table; writes the warnings and a summary to `report`, and a
// failure to read the table to `errors`. Returns the exit status: 0 when
// there is nothing to report, 1 when there are warnings, 2 when the table
// cannot be read.
int check_table(const CheckOptions& options, std::ostream& report, std::ostream& errors);
// The same for a table already in memory, named options.table in the report.
int check_table_text(const CheckOptions& options, std::string_view table, std::ostream& report,
                     std::ostream& errors);
// The same for a table that --fix has just written: the report does not
// say again how the table was read, and values beyond binary32, which the
// fix keeps as the person wrote them, are told in one warning.
int check_fixed_table(const CheckOptions& options, std::string_view table, std::ostream& report,
                      std::ostream& errors);

// Whether the converter reads every line of the table as written: the
// check's first look finds nothing to warn of, so there is nothing to fix.
bool converter_reads_as_written(const CheckOptions& options, std::string_view table);
