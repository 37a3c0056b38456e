// A second, deliberately literal reading of the record line rules, kept
// independent of the product's scanner so the two can check each other.
#pragma once

#include <string_view>

#include "record_line_scanner.hpp"

namespace reference {

// The ten values of one record line, field step by field step.
ValueRecord scan_record_line(std::string_view line);

// The number at the start of `text`, delimited by the number rules and
// converted by the C library; `found` tells whether there was one.
float parse_number(std::string_view text, bool& found);

}  // namespace reference
