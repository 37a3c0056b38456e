// Files handed over by mistake, as a user may name one in place of a table:
// random bytes, endless lines, millions of fields or of lines, one character
// over and over. Shared by the scale test and the benchmark's generator.
#pragma once

#include <cstddef>
#include <random>
#include <string>

namespace garvo_test {

// One short text over and over, or random bytes where the text is empty.
struct MistakenFile {
  const char* name;
  std::string unit;
};

inline const MistakenFile MISTAKEN_FILES[] = {
    {"random_bytes", ""},
    {"digits_without_line_feed", "1234567890"},
    {"short_fields", "1 "},
    {"comma_fields", "1,"},
    {"quoted_fields", "\"1\","},
    {"decimal_comma_fields", "1,5;"},
    {"no_break_space_fields", "1\xC2\xA0"},
    {"short_lines", "1\n"},
    {"empty_lines", "\n"},
    {"record_lines", "  1 1 1 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5\n"},
    {"carriage_returns", "\r"},
    {"spaces", " "},
    {"tabs", "\t"},
    {"quotes", "\""},
    {"commas", ","},
    {"semicolons", ";"},
    {"zero_bytes", std::string(1, '\0')},
    {"letters", "x"},
    {"continuation_bytes", "\x80"},
    {"long_digit_fields", std::string(100'000, '7') + " "},
    {"long_fields_of_continuation_bytes", std::string(100'000, '\x80') + " 1"},
};

// The first `size` bytes of the file of that shape.
inline std::string mistaken_file(const MistakenFile& shape, std::size_t size) {
  std::string bytes;
  bytes.reserve(size + shape.unit.size());
  if (shape.unit.empty()) {
    std::mt19937 random(29);
    while (bytes.size() < size) {
      bytes += static_cast<char>(random() & 0xFF);
    }
    return bytes;
  }
  while (bytes.size() < size) {
    bytes += shape.unit;
  }
  bytes.resize(size);
  return bytes;
}

}  // namespace garvo_test
