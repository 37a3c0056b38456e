// The line walk: the field steps of a record line, and a line of the usual
// form taken whole. The numbers' text and shapes, and their rounding to
// binary32, are stages of their own.
#include "convert/record_line_scanner.hpp"

#include <bit>
#include <cstdint>

#include "convert/binary32_rounding.hpp"
#include "convert/number_shapes.hpp"
#include "convert/number_text.hpp"
#include "convert/usual_shape_vector.hpp"

namespace {

constexpr char FIELD_SEPARATOR = ' ';

const char* skip_white_space(const char* at, const char* end) {
  while (at < end && is_white_space(*at)) {
    ++at;
  }
  return at;
}

const char* skip_spaces(const char* at, const char* end) {
  // Fields are mostly parted by a few spaces: eight characters are looked
  // at in one step, and the first that is not a space found in the word.
  if (end - at >= 8) {
    const std::uint64_t not_space = load_eight(at) ^ (FIELD_SEPARATOR * EVERY_BYTE);
    if (not_space != 0) {
      return at + std::countr_zero(not_space) / 8;
    }
  }
  while (at < end && *at == FIELD_SEPARATOR) {
    ++at;
  }
  return at;
}

const char* find_space(const char* at, const char* end) {
  // A field runs on to the line's end where other characters than spaces
  // part a table's fields: it is walked eight characters a step, the first
  // space found in the word.
  for (; end - at >= 8; at += 8) {
    const std::uint64_t spaces = load_eight(at) ^ (FIELD_SEPARATOR * EVERY_BYTE);
    const std::uint64_t space_bytes = (spaces - EVERY_BYTE) & ~spaces & (0x80 * EVERY_BYTE);
    if (space_bytes != 0) {
      return at + std::countr_zero(space_bytes) / 8;
    }
  }
  while (at < end && *at != FIELD_SEPARATOR) {
    ++at;
  }
  return at;
}

// The number rules from `at`: white space, then a number.
bool parse_at(const char* at, const char* end, float& value) {
  Decimal decimal;
  if (!read_decimal(skip_white_space(at, end), end, decimal)) {
    return false;
  }
  value = value_of(decimal);
  return true;
}

// What one field step found: where the cursor stops, and the number's
// text, sign included, when the field gave one.
struct Step {
  const char* end;
  const char* number = nullptr;
  const char* number_end = nullptr;
};

// One field step from the start of a field; the number goes into `value`.
// A field that starts with a number ends at the first space after that
// number, found without walking the number twice. Only a field that starts
// with other white space can read its number from the next field on.
inline Step step_field(const char* field, const char* end, float& value) {
  Decimal decimal;
  if (field < end && !is_white_space(*field)) {
    if (!read_decimal(field, end, decimal)) {
      return {find_space(field, end)};
    }
    value = value_of(decimal);
    return {find_space(decimal.end, end), field, decimal.end};
  }
  const char* number = skip_white_space(field, end);
  if (!read_decimal(number, end, decimal)) {
    return {find_space(field, end)};
  }
  value = value_of(decimal);
  return {find_space(field, end), number, decimal.end};
}

FieldReport report_of(std::string_view line, const char* field, const Step& step, float value) {
  const auto offset = [&line](const char* at) { return static_cast<std::size_t>(at - line.data()); };
  FieldReport report{offset(field), offset(step.end), step.number != nullptr};
  if (report.found) {
    report.number_start = offset(step.number);
    report.number_end = offset(step.number_end);
    report.value = value;
  }
  return report;
}

// The field steps of the index fields, each recorded in `report`; where
// the steps stopped.
const char* report_index_fields(std::string_view line, const char* (&leading_fields)[LEADING_FIELD_COUNT],
                                RecordLineReport& report) {
  const char* at = line.data();
  const char* const end = at + line.size();
  for (int field = 0; field < LEADING_FIELD_COUNT; ++field) {
    leading_fields[field] = skip_spaces(at, end);
    float value = 0.0F;
    const Step step = step_field(leading_fields[field], end, value);
    report[field] = report_of(line, leading_fields[field], step, value);
    at = step.end;
  }
  return at;
}

// The field steps of one line. The converter's instance only delimits the
// leading fields: their numbers count only where no value field before has
// given one, which is rare. The reporting instance, for the checker, parses
// them as it goes and records every step.
template <bool REPORTING>
ValueRecord scan_fields(std::string_view line, RecordLineReport* report) {
  const char* at = line.data();
  const char* const end = at + line.size();
  const char* leading_fields[LEADING_FIELD_COUNT];
  if constexpr (REPORTING) {
    at = report_index_fields(line, leading_fields, *report);
  } else {
    for (int field = 0; field < LEADING_FIELD_COUNT; ++field) {
      leading_fields[field] = skip_spaces(at, end);
      at = find_space(leading_fields[field], end);
    }
  }
  ValueRecord values{};
  float working_value = INITIAL_VALUE;
  bool working_value_known = false;
  for (int index = 0; index < VALUE_FIELD_COUNT; ++index) {
    const char* field = skip_spaces(at, end);
    const Step step = step_field(field, end, working_value);
    if constexpr (REPORTING) {
      (*report)[LEADING_FIELD_COUNT + index] = report_of(line, field, step, working_value);
    }
    if (step.number == nullptr && !working_value_known) {
      // The last leading field that gave a number, or INITIAL_VALUE.
      for (int leading = LEADING_FIELD_COUNT - 1;
           leading >= 0 && !parse_at(leading_fields[leading], end, working_value); --leading) {
      }
    }
    working_value_known = true;
    values[index] = working_value;
    at = step.end;
  }
  return values;
}

// A number of the example's shape or a script's plain decimal, its sign
// included, when one operation converts it: its value, and `at` moved past
// it. The caller makes sure that no digit follows.
bool take_common_number(const char*& at, const char* end, float& value) {
  if (at == end) {
    return false;
  }
  const bool negative = *at == '-';
  const char* const text = at + (is_sign(*at) ? 1 : 0);
  std::uint64_t mantissa = 0;
  long exponent = 0;
  int fraction_digits = 0;
  const char* number_end = nullptr;
  float magnitude = 0.0F;
  // The text goes on to the end of the input block, where the whole
  // shape can be tested at once; only at its end the words are tested.
  // Where the marker should stand, most other numbers have a digit or a
  // separator: they are turned away first.
  const bool usual_shape = static_cast<std::size_t>(end - text) >= USUAL_SHAPE_TEST_SPAN
                               ? (text[USUAL_MARKER_POSITION] | 0x20) == 'e' && has_usual_shape(text)
                               : has_usual_shape_within(text, end);
  if (usual_shape) {
    read_usual_shape_value(text, mantissa, exponent);
    if (!convert_by_one_operation(mantissa, exponent - USUAL_SHAPE_FRACTION_DIGITS, magnitude)) {
      return false;
    }
    number_end = text + USUAL_SHAPE_LENGTH;
  } else if (!read_plain_shape(text, end, mantissa, fraction_digits, number_end) ||
             !convert_by_one_operation(mantissa, -fraction_digits, magnitude)) {
    return false;
  }
  value = with_sign(magnitude, negative);
  at = number_end;
  return true;
}

// The usual record line, taken whole where it lies: spaces, three index
// fields of digits, and ten numbers, each field followed by one or more
// spaces and the last number directly by the line feed. Each character is
// looked at once, and as it is classed no zero byte or earlier line feed can
// pass, so the line's end is found by the walk itself. Where the text
// departs from this form the line goes the general way.
std::size_t take_usual_line(const char* const text, const char* const end, ValueRecord& values,
                            const IndexFieldPatterns& expected, bool& as_expected) {
  const char* at = text;
  bool fields_as_expected = true;
  for (int field = 0; field < LEADING_FIELD_COUNT; ++field) {
    at = skip_spaces(at, end);
    if (end - at < 8) {
      return 0;
    }
    const std::uint64_t word = load_eight(at);
    // A field that holds the index the caller expects is delimited by it.
    const IndexFieldPattern& pattern = *expected[static_cast<std::size_t>(field)];
    if ((word & pattern.mask) == pattern.text) {
      at += pattern.length;
      continue;
    }
    fields_as_expected = false;
    // One to seven digits, counted in one word: index fields change length
    // every few lines.
    const int digits = leading_digit_count(word);
    if (digits == 0 || digits == 8 || at[digits] != FIELD_SEPARATOR) {
      return 0;
    }
    at += digits;
  }
  for (int index = 0; index < VALUE_FIELD_COUNT; ++index) {
    at = skip_spaces(at, end);
    if (!take_common_number(at, end, values[index])) {
      Decimal decimal;
      if (!read_decimal(at, end, decimal)) {
        return 0;
      }
      values[index] = value_of(decimal);
      at = decimal.end;
    }
    if (at == end || *at != (index + 1 < VALUE_FIELD_COUNT ? FIELD_SEPARATOR : '\n')) {
      return 0;
    }
  }
  as_expected = fields_as_expected;
  return static_cast<std::size_t>(at + 1 - text);
}

}  // namespace

std::optional<float> parse_number(std::string_view text) {
  float value = 0.0F;
  if (!parse_at(text.data(), text.data() + text.size(), value)) {
    return std::nullopt;
  }
  return value;
}

std::optional<float> whole_number_value(std::string_view text) {
  Decimal decimal;
  if (text.empty() || !read_decimal(text.data(), text.data() + text.size(), decimal) ||
      decimal.end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value_of(decimal);
}

ValueRecord scan_record_line(std::string_view line) { return scan_fields<false>(line, nullptr); }

ValueRecord scan_record_line(std::string_view line, RecordLineReport& report) {
  return scan_fields<true>(line, &report);
}

void scan_index_fields(std::string_view line, RecordLineReport& report) {
  const char* leading_fields[LEADING_FIELD_COUNT];
  report_index_fields(line, leading_fields, report);
}

std::size_t scan_usual_record_line(std::string_view text, ValueRecord& values,
                                   const IndexFieldPatterns& expected, bool& as_expected) {
  ValueRecord taken;
  bool taken_as_expected = false;
  const std::size_t length =
      take_usual_line(text.data(), text.data() + text.size(), taken, expected, taken_as_expected);
  if (length != 0) {
    values = taken;
    as_expected = taken_as_expected;
  }
  return length;
}
