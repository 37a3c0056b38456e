// The kinds of finding garvo-check reports, shared by its parts.
#pragma once

#include <cstddef>

// The kinds of warning, each with the short name shown after its message.
enum class CheckKind {
  byte_order_mark,
  text_line,
  dropped_characters,
  short_line,
  long_line,
  missing_fields,
  no_number,
  text_after_number,
  white_space_field,
  white_space_separator,
  extra_fields,
  number_cut,
  out_of_range,
  zero_byte,
  carriage_return,
  control_z,
  short_table,
  long_table,
  grid_index,
  record_order,
  shifted_records,
  other_values,
};

inline constexpr const char* CHECK_KIND_NAMES[] = {
    "byte-order-mark", "text-line",    "dropped-characters", "short-line",        "long-line",
    "missing-fields",  "no-number",    "text-after-number",  "white-space-field", "white-space-separator",
    "extra-fields",    "number-cut",   "out-of-range",       "zero-byte",         "carriage-return",
    "control-z",       "short-table",  "long-table",         "grid-index",        "record-order",
    "shifted-records", "other-values",
};
inline constexpr std::size_t CHECK_KIND_COUNT = sizeof CHECK_KIND_NAMES / sizeof CHECK_KIND_NAMES[0];
static_assert(CHECK_KIND_COUNT == static_cast<std::size_t>(CheckKind::other_values) + 1,
              "a name for every kind of warning");
