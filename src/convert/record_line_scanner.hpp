// The record line scanner: the input's line format and number rules.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

inline constexpr int LEADING_FIELD_COUNT = 3;
inline constexpr int VALUE_FIELD_COUNT = 10;
inline constexpr int FIELD_COUNT = LEADING_FIELD_COUNT + VALUE_FIELD_COUNT;
inline constexpr float INITIAL_VALUE = 1.0F;

// Longest number the rules take, a leading sign not counted.
inline constexpr std::size_t MAX_NUMBER_LENGTH = 349;

using ValueRecord = std::array<float, VALUE_FIELD_COUNT>;

// The white space that the number rules skip: tab, line feed, vertical tab,
// form feed, carriage return and space. Only the space separates fields.
inline bool is_white_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Returns the values of fields 4 to 13 of one record line. A field that gives
// no number repeats the last value given on this line, or INITIAL_VALUE.
ValueRecord scan_record_line(std::string_view line);

// Text that the caller expects an index field of a line of the usual form
// to hold: `length` digits and the space after them, `text` in the bytes
// that `mask` keeps of the field's first eight characters, the first in
// the lowest byte. A field that holds it has exactly these digits.
struct IndexFieldPattern {
  std::uint64_t text = 0;
  std::uint64_t mask = 0;
  int length = 0;
};
using IndexFieldPatterns = std::array<const IndexFieldPattern*, LEADING_FIELD_COUNT>;

// The pattern that no field holds.
inline constexpr IndexFieldPattern NO_FIELD_PATTERN{1, 0, 0};

// When `text` begins with a record line of the usual form (index fields of
// digits, ten numbers, fields parted by spaces, the line feed straight after
// the last number), stores its values, the same as scan_record_line gives,
// and whether each index field holds its pattern in `expected`, and returns
// the line's length, line feed included. A field that holds its pattern is
// delimited by it, with no count of its digits. Returns 0, leaving both as
// they were, for any other text, which must then be delimited and scanned
// the general way.
std::size_t scan_usual_record_line(std::string_view text, ValueRecord& values,
                                   const IndexFieldPatterns& expected, bool& as_expected);

// The same, for a caller that expects no index fields.
inline std::size_t scan_usual_record_line(std::string_view text, ValueRecord& values) {
  bool as_expected = false;
  return scan_usual_record_line(text, values, {&NO_FIELD_PATTERN, &NO_FIELD_PATTERN, &NO_FIELD_PATTERN},
                                as_expected);
}

// What one field step did, as offsets into the record line.
struct FieldReport {
  std::size_t start = 0;         // where the field step began, after any spaces
  std::size_t end = 0;           // where it stopped: the next space, or the end of the line
  bool found = false;            // whether the parse gave a number
  std::size_t number_start = 0;  // the number's text, sign included, when found;
  std::size_t number_end = 0;    // it lies beyond `end` when the field was white space alone
  float value = 0.0F;
};

using RecordLineReport = std::array<FieldReport, FIELD_COUNT>;

// The same values, and what each of the 13 field steps did, for telling
// users what the rules did to their line.
ValueRecord scan_record_line(std::string_view line, RecordLineReport& report);

// The steps of the three index fields alone, for where a line's grid point
// is all that is asked; the value fields' reports are left as they are.
void scan_index_fields(std::string_view line, RecordLineReport& report);

// The text of a field that gave a number, after that number: read by no
// rule, so ignored. The line feed that ends the line is not part of it.
inline std::string_view text_after_number(std::string_view line, const FieldReport& report) {
  if (!report.found || report.number_end >= report.end) {
    return {};  // no number, or one read beyond a field of white space alone
  }
  std::string_view rest = line.substr(report.number_end, report.end - report.number_end);
  if (rest.back() == '\n') {
    rest.remove_suffix(1);
  }
  return rest;
}

// Parses the number at the start of `text`, after any white space, and returns
// its nearest binary32 value; returns nothing when no digit is found there.
std::optional<float> parse_number(std::string_view text);

// The value of `text` where the whole of it is one number by these rules,
// from its first character: a sign, digits, a decimal point and an E
// exponent, no more than MAX_NUMBER_LENGTH characters after the sign.
std::optional<float> whole_number_value(std::string_view text);
