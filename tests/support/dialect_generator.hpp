// A grid table written in a random dialect, as programs of every kind write
// tables: separators, quoting, decimal and thousands marks, row labels,
// wrapped records, fixed-width fields, header, comment and footer lines,
// blank-line blocks, encodings, line ends and missing values. The values are
// the example table's, and each expected value is the nearest binary32 to
// the decimal number written, read by the standard library.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "convert/record_line_scanner.hpp"

namespace garvo_test {

struct DialectTable {
  std::string bytes;
  std::vector<ValueRecord> values;   // each record's ten values, as written
  std::optional<long> missing_line;  // the first line that holds a missing value
  std::string dialect;               // what was drawn, for a failure's message
  // Where a second table appended after the grid, as a rerun writes one,
  // has its first record, and whether the check can name it there.
  std::optional<long> second_table_line;
  bool second_table_named = false;
};

// `choose(n)` gives a number below n: the seed's or a fuzzer's choices.
DialectTable dialect_table(const std::function<std::uint32_t(std::uint32_t)>& choose, int records);

}  // namespace garvo_test
