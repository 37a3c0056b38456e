// The table fixer: reads a table as a person reads it and writes it anew in
// the one layout that the converter reads exactly as meant.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include "table/reading.hpp"
#include "table/table_check.hpp"

// The fixed table for `table`'s bytes: the reading's records in the
// converter's layout, proved by reading them back by the converter's reads, or the error diagnostics (in the
// usual FILE:LINE:COLUMN form, naming `name`) that keep it from being fixed.
struct FixedTable {
  std::string text;
  std::string description;  // how the table was read: "read as: ..."
  std::string errors;
  long error_count = 0;
  std::vector<ValueRecord> values;  // what the converter writes from `text`, as the proof read it
  long record_lines = 0;
  long lines_kept = 0;         // record lines written as the table had them
  long lines_copied = 0;       // lines after the record that fills the grid, copied as they are
  std::size_t rest_start = 0;  // where those lines start in the table's bytes
  long numbers_rewritten = 0;  // numbers the converter could not read as written
  // What was read as a person means it, by kind.
  long byte_order_marks = 0;
  long spaces_made_plain = 0;       // no-break and other spaces outside ASCII
  long minus_signs_made_plain = 0;  // U+2212 and other dashes before a number
  long quoted_fields = 0;
  long decimal_commas = 0;        // in a table with semicolons
  long lines_dropped = 0;         // header and comment lines above the first record
  long footer_lines_dropped = 0;  // text lines after the last record
  long row_labels_dropped = 0;
  long columns_dropped = 0;               // fields after the 13th
  long records_joined = 0;                // records that went on over lines
  long records_put_in_grid_order = 0;     // written in the place of the point their index fields name
  long thousands_marks_removed = 0;       // numbers written without them
  bool encoding_changed = false;          // UTF-16 or a code page written as UTF-8
  long exponents_written_as_e = 0;        // Fortran's D, every digit kept
  long texts_around_numbers_dropped = 0;  // a bracket, a label, a unit
  long numbers_scaled = 0;                // by a metric prefix or a percent sign
  long numbers_spelled_in_ascii = 0;      // digits of another script, an exponent as a power of ten
};

// What the fixer changed besides the layout, as the summary says it:
// "1 byte-order mark removed, 2 header or comment lines dropped", or empty.
std::string changes_made(const FixedTable& fixed);
// The lines after the record that fills the grid are copied as they are:
// into the fixed text, or, for a table's head, left where they are in the
// table's bytes, from `rest_start`, for the writer to copy.
enum class RestOfTable : std::uint8_t { in_text, left_in_place };

// With `show_source`, each error is followed by its line and a caret; with
// `colour`, they are in colour, for a terminal.
FixedTable fix_table_text(std::string_view table, const std::string& name, std::size_t max_errors,
                          bool show_source = false, bool colour = false,
                          RestOfTable rest = RestOfTable::in_text, bool grid_check = true);

// The table as the fix leaves it, for its check: in memory where the whole
// table was read as meant; else, where it was more, it is only on disk.
struct FixedResult {
  std::string text;
  bool whole = true;
};

// garvo-check --fix: rewrites options.table in place, as the value file is
// replaced, keeping the table as it was as TABLE~ where asked, and says what
// it changed on `out`. With "-" the fixed table goes to `out` alone, and what
// was changed to `errors`. `result` gets the fixed table, for its check.
// Returns the exit status: 0 when the table was fixed or left as it was
// with nothing to fix, 2 when it cannot be read, fixed or written.
int fix_table(const CheckOptions& options, std::ostream& out, std::ostream& errors, FixedResult& result);
// The same for a table its front has opened.
int fix_opened_table(const CheckOptions& options, OpenedTable& table, std::ostream& out, std::ostream& errors,
                     FixedResult& result);
