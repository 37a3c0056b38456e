#include "record_line_scanner.hpp"

#include <charconv>
#include <limits>
#include <system_error>

namespace {

constexpr char FIELD_SEPARATOR = ' ';

bool is_white_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_sign(char c) { return c == '+' || c == '-'; }

bool is_exponent_marker(char c) { return c == 'e' || c == 'E'; }

std::size_t skip_digits(std::string_view text, std::size_t at) {
  while (at < text.size() && is_digit(text[at])) {
    ++at;
  }
  return at;
}

// Whether a number too large or too small for binary32 lies above one: the
// decimal position of its first significant digit plus its exponent decides,
// since every such number is far from one. `number` has at least one nonzero
// digit, or it would not be out of range.
bool is_beyond_one(std::string_view number) {
  std::size_t at = 0;
  while (at < number.size() && number[at] == '0') {
    ++at;
  }
  const std::size_t integer_end = skip_digits(number, at);
  long long first_digit_position = static_cast<long long>(integer_end - at) - 1;
  at = integer_end;
  if (first_digit_position < 0 && at < number.size() && number[at] == '.') {
    const std::size_t fraction_start = ++at;
    while (at < number.size() && number[at] == '0') {
      ++at;
    }
    first_digit_position = -static_cast<long long>(at - fraction_start) - 1;
  }
  while (at < number.size() && !is_exponent_marker(number[at])) {
    ++at;
  }
  long long exponent = 0;
  bool negative_exponent = false;
  if (at < number.size()) {
    ++at;
    if (at < number.size() && is_sign(number[at])) {
      negative_exponent = number[at] == '-';
      ++at;
    }
    // Saturate far outside anything the text's digits could balance.
    constexpr long long EXPONENT_LIMIT = 1'000'000;
    for (; at < number.size() && is_digit(number[at]) && exponent < EXPONENT_LIMIT; ++at) {
      exponent = exponent * 10 + (number[at] - '0');
    }
  }
  return first_digit_position + (negative_exponent ? -exponent : exponent) >= 0;
}

// Converts unsigned decimal text that the number rules have delimited to the
// nearest binary32, ties to even; out of range means infinity or zero.
float decimal_to_binary32(std::string_view number) {
  float value = 0.0F;
  const auto [end, error] =
      std::from_chars(number.data(), number.data() + number.size(), value);
  if (error == std::errc::result_out_of_range) {
    return is_beyond_one(number) ? std::numeric_limits<float>::infinity() : 0.0F;
  }
  return value;
}

}  // namespace

std::optional<float> parse_number(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && is_white_space(text[at])) {
    ++at;
  }
  bool negative = false;
  if (at < text.size() && is_sign(text[at])) {
    negative = text[at] == '-';
    ++at;
  }
  const std::string_view body = text.substr(at, MAX_NUMBER_LENGTH);
  std::size_t end = skip_digits(body, 0);
  bool has_digit = end > 0;
  if (end < body.size() && body[end] == '.') {
    const std::size_t fraction_end = skip_digits(body, end + 1);
    has_digit = has_digit || fraction_end > end + 1;
    end = fraction_end;
  }
  if (!has_digit) {
    return std::nullopt;
  }
  if (end < body.size() && is_exponent_marker(body[end])) {
    ++end;
    if (end < body.size() && is_sign(body[end])) {
      ++end;
    }
    end = skip_digits(body, end);
  }
  const float magnitude = decimal_to_binary32(body.substr(0, end));
  return negative ? -magnitude : magnitude;
}

ValueRecord scan_record_line(std::string_view line) {
  ValueRecord values{};
  float working_value = INITIAL_VALUE;
  std::size_t cursor = 0;
  for (int field = 0; field < LEADING_FIELD_COUNT + VALUE_FIELD_COUNT; ++field) {
    while (cursor < line.size() && line[cursor] == FIELD_SEPARATOR) {
      ++cursor;
    }
    // The parse sees the rest of the line, not just this field: a field of
    // white space alone reads on into the next one.
    if (const auto number = parse_number(line.substr(cursor))) {
      working_value = *number;
    }
    while (cursor < line.size() && line[cursor] != FIELD_SEPARATOR) {
      ++cursor;
    }
    if (field >= LEADING_FIELD_COUNT) {
      values[field - LEADING_FIELD_COUNT] = working_value;
    }
  }
  return values;
}
