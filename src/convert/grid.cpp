/*
 * Turns a line's three index values into the record they name, and a record into the text messages
 * show, both through the header's paired grid_record and grid_point.
 */
#include "convert/grid.hpp"

#include <cmath>

#include "text/diagnostics.hpp"

std::optional<int> named_record(const std::array<float, LEADING_FIELD_COUNT>& indices) {
  constexpr int LIMITS[] = {OUTER_COUNT, MIDDLE_COUNT, INNER_COUNT};
  int point[LEADING_FIELD_COUNT] = {};
  for (int field = 0; field < LEADING_FIELD_COUNT; ++field) {
    const float index = indices[static_cast<std::size_t>(field)];
    // NaN fails the floor comparison, as it equals nothing, and infinity fails the range test, so
    // the cast below only sees whole numbers within the grid.
    if (index != std::floor(index) || index < 1 || index > LIMITS[field]) {
      return std::nullopt;
    }
    point[field] = static_cast<int>(index);
  }
  // Indices 1 2 3 give (0 x 32 + 1) x 33 + 2 = 35.
  return grid_record({point[0], point[1], point[2]});
}

std::optional<int> named_record(const RecordLineReport& fields) {
  std::array<float, LEADING_FIELD_COUNT> indices{};
  for (int field = 0; field < LEADING_FIELD_COUNT; ++field) {
    if (!fields[field].found) {
      return std::nullopt;
    }
    indices[static_cast<std::size_t>(field)] = fields[field].value;
  }
  return named_record(indices);
}

std::string grid_indices(int record) {
  const GridPoint point = grid_point(record);
  return enclosed(
      '(', std::to_string(point.a) + ',' + std::to_string(point.b) + ',' + std::to_string(point.c), ')');
}

std::string record_name(int record) {
  return "record " + std::to_string(record + 1) + " " + grid_indices(record);
}
