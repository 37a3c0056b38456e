// The grid the converter's records fill: 32 x 32 x 33 points, the inner
// index fastest. This is the one place that says which record is which grid
// point, and what the index fields of a line of the usual form look like.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "convert/record_line_scanner.hpp"

inline constexpr int OUTER_COUNT = 32;
inline constexpr int MIDDLE_COUNT = 32;
inline constexpr int INNER_COUNT = 33;
inline constexpr int RECORD_COUNT = OUTER_COUNT * MIDDLE_COUNT * INNER_COUNT;

// The grid point of record r (from 0): the outer, middle and inner loop
// counts of its read, each from 1; the inner count varies fastest.
struct GridPoint {
  int a;
  int b;
  int c;
};

constexpr GridPoint grid_point(int record) {
  return {record / (MIDDLE_COUNT * INNER_COUNT) + 1, record / INNER_COUNT % MIDDLE_COUNT + 1,
          record % INNER_COUNT + 1};
}

// The record (from 0) of a grid point: the inverse of grid_point.
constexpr int grid_record(GridPoint point) {
  return ((point.a - 1) * MIDDLE_COUNT + point.b - 1) * INNER_COUNT + point.c - 1;
}

// The record that a line's three index fields name, as grid indices from 1;
// nothing when they name none.
std::optional<int> named_record(const RecordLineReport& fields);
// The same for three index values, however they were read.
std::optional<int> named_record(const std::array<float, LEADING_FIELD_COUNT>& indices);

// An index as a line of the usual form writes it: its digits, with no
// leading zero, and the space after them.
constexpr IndexFieldPattern index_pattern(int index) {
  char digits[8] = {};
  int count = 0;
  for (int rest = index; rest > 0; rest /= 10) {
    digits[count++] = static_cast<char>('0' + rest % 10);
  }
  IndexFieldPattern written{0, 0, count};
  for (int byte = 0; byte <= count; ++byte) {
    const char c = byte < count ? digits[count - 1 - byte] : ' ';
    written.text |= std::uint64_t{static_cast<unsigned char>(c)} << (8 * byte);
    written.mask |= std::uint64_t{0xFF} << (8 * byte);
  }
  return written;
}

// The pattern of each grid index, from 1.
inline constexpr auto INDEX_PATTERNS = [] {
  std::array<IndexFieldPattern, std::max({OUTER_COUNT, MIDDLE_COUNT, INNER_COUNT}) + 1> patterns{};
  for (int index = 1; index < static_cast<int>(patterns.size()); ++index) {
    patterns[static_cast<std::size_t>(index)] = index_pattern(index);
  }
  return patterns;
}();

// Record r (from 0) as grid indices: "(1,1,2)".
std::string grid_indices(int record);

// Record r (from 0) as a person counts it, with its grid indices from 1:
// "record 2 (1,1,2)".
std::string record_name(int record);
