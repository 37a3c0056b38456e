// The check's warnings against the values: the records of the value file
// that garvo-check warns about must be exactly those whose values the
// converter writes otherwise than the table means them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "convert/record_line_scanner.hpp"

namespace garvo_test {

// Checks `table`, whose records mean `values` (records past them are not
// in the table); empty where the warned records are those the converter
// gets wrong, else what the first record on one side only is, and the
// report.
std::string warned_where_values_differ(std::string_view table, const std::vector<ValueRecord>& values);

}  // namespace garvo_test
