// The reading's stages, each in a file of its own: the table's encoding
// undone, and a field's text read as a number under a dialect's marks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "table/reading.hpp"

// The table's characters in UTF-8: `text`, the table's own bytes where they
// are UTF-8, else `decoded`.
struct DecodedText {
  bool transcoded = false;
  std::string decoded;
  std::string_view text;
  std::size_t mark_length = 0;
  Encoding encoding = Encoding::utf8;
  std::string_view not_a_table;  // "a gzip-compressed file", ...: the bytes are no table
};

DecodedText decode_table(std::string_view bytes);

// What a field is under a dialect's marks.
enum class FieldKind : std::uint8_t { number, missing, other };

struct FieldReading {
  FieldKind kind = FieldKind::other;
  Missing missing = Missing::none;
  bool look_alike_minus = false;
  bool decimal_comma = false;
  bool thousands_marks = false;
  bool exponent_d = false;
};

// Reads `field` by the marks; where `plain` is given and the field is a
// number, it gets the number's text as the converter's rules spell it.
FieldReading read_field(std::string_view field, char decimal_mark, std::string_view thousands_mark,
                        std::string* plain);

// Where each line of `text` starts, and its end; its CR LF and lone CR
// line ends are counted in `counts`.
std::vector<std::uint32_t> line_starts_of(std::string_view text, ReadingCounts& counts);

// Where each field of a fixed-width table ends, from the line's start: the
// columns where a field ends on more than half the sample's lines. Where
// two Fortran numbers touch, the first ends where a sign follows a digit.
std::vector<std::uint32_t> fixed_widths(std::string_view text, const std::vector<std::uint32_t>& starts,
                                        std::size_t lines);
