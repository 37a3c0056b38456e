// A binary32 value as text that reads back to its bits: what the dump
// writes, and what the check and the fix show and write for a value.
#pragma once

#include <cstddef>
#include <string>

// Room enough for any value's text.
inline constexpr std::size_t SHORTEST_TEXT_SIZE = 16;

// Writes the shortest text that reads back to `value` (infinities as 1e39
// and -1e39, which overflow to them; NaN as nan, which no table can hold);
// returns its end. SHORTEST_TEXT_SIZE characters suffice.
char* write_value_text(float value, char* at, char* end);

// The shortest text of a finite value as the standard library's to_chars
// writes it, found by rounding: for the hosts whose library has no
// floating-point to_chars. SHORTEST_TEXT_SIZE characters suffice.
char* write_shortest_by_rounding(float value, char* at);

// The same, as a string.
std::string shortest_text(float value);
