// The record line scanner: the input's line format and number rules.
#pragma once

#include <array>
#include <optional>
#include <string_view>

inline constexpr int LEADING_FIELD_COUNT = 3;
inline constexpr int VALUE_FIELD_COUNT = 10;
inline constexpr float INITIAL_VALUE = 1.0F;

// Longest number the rules take, a leading sign not counted.
inline constexpr std::size_t MAX_NUMBER_LENGTH = 349;

using ValueRecord = std::array<float, VALUE_FIELD_COUNT>;

// Returns the values of fields 4 to 13 of one record line. A field that gives
// no number repeats the last value given on this line, or INITIAL_VALUE.
ValueRecord scan_record_line(std::string_view line);

// Parses the number at the start of `text`, after any white space, and returns
// its nearest binary32 value; returns nothing when no digit is found there.
std::optional<float> parse_number(std::string_view text);
