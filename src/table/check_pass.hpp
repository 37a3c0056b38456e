// One pass of the checker over a table's counted reads: what it compares
// with, and how it tells what it finds. The check's front decides which
// passes a table takes (table_check.cpp).
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

#include "convert/table_input.hpp"
#include "table/difference_messages.hpp"
#include "table/reading_problems.hpp"
#include "table/table_check.hpp"

// What of the table's reading the converter lacks, the cause where it reads
// the table otherwise.
struct ReadingCause {
  std::string features;  // "comma-separated, decimal comma ','", or empty
  std::string_view thousands_mark;
  bool scaled_numbers = false;  // by the metric prefix or percent sign after them
};

// What one pass of the checker over the table compares with, and how it
// tells what it finds.
struct Pass {
  const Comparison* comparison = nullptr;  // where the table is read as meant
  ReadingCause cause{};
  ProblemsByLine* causes = nullptr;  // where it is not: what the reading found on each line
  bool first_look = false;           // only whether there is any warning: it ends at the first
  bool out_of_range_as_one = false;  // a fixed table's values beyond binary32 are the person's own
  bool* grid_not_checked = nullptr;  // set where the first record line's index fields do not read 1 1 1
};

// One pass over the table, comparing where a comparison is given; its exit
// status.
int check_pass(TableInput& input, const CheckOptions& options, const Pass& pass, std::ostream& report,
               std::ostream& errors);
// The same over a table in memory.
int check_pass(std::string_view table, const CheckOptions& options, const Pass& pass, std::ostream& report,
               std::ostream& errors);
