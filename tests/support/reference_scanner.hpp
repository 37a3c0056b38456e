// A second, deliberately literal reading of the table rules, kept
// independent of the product's code so the two can check each other: the
// record line scanner, and the whole run from the table's bytes to the
// value file's.
#pragma once

#include <string>
#include <string_view>

#include "convert/record_line_scanner.hpp"

namespace reference {

// The ten values of the record line in `text`, which ends at its first zero
// byte, field step by field step; `report`, when given, receives what each
// step did, as offsets into the text.
ValueRecord scan_record_line(std::string_view text, RecordLineReport* report = nullptr);

// The number at the start of `text`, delimited by the number rules and
// converted by the C library; `found` tells whether there was one, and
// [number_start, number_end) is its text, sign included.
float parse_number(std::string_view text, bool& found, std::size_t& number_start, std::size_t& number_end);
float parse_number(std::string_view text, bool& found);

// The value file that a run makes of a table holding `table`: the text
// rules, the counted line reads with the characters dropped after each, the
// scanner above, and each value's four bytes, least significant first.
std::string convert(std::string_view table);

}  // namespace reference
