// Writing a fixed table: in the table's place, as the value file is
// replaced, with its backup beside it, or to standard output.
#pragma once

#include <iosfwd>
#include <string_view>

#include "convert/table_input.hpp"
#include "table/table_check.hpp"

// A fixed table as it is written: its fixed lines, then the rest as the
// table has it. A table more than is read as meant is fixed from its first
// lines, and the rest, which the converter never reads, is copied.
struct TableParts {
  std::string_view fixed;       // the head, fixed
  std::string_view rest;        // the head's bytes after the part that was fixed
  TableInput* input = nullptr;  // the table's bytes after the head, or none
};

// The table as it was stays beside it, under the name GNU tools give a
// backup, with the table's access; it is durable before the table is
// replaced, so that no moment leaves the table fixed and its backup lost.
// The rest of a table larger than its head is then read again from the
// table, still as it was, for the fixed one. Returns 0, or reports the
// failure and returns 2, the table left as it was.
int replace_table(const CheckOptions& options, std::string_view head, const TableParts& parts,
                  std::ostream& errors);

// The fixed table to standard output, with the rest of the input after it;
// returns 0, or reports the failure and returns 2.
int write_to_standard_output(const CheckOptions& options, const TableParts& parts, std::ostream& out,
                             std::ostream& errors);
