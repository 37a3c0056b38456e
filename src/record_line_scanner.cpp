#include "record_line_scanner.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <limits>
#include <system_error>

namespace {

constexpr char FIELD_SEPARATOR = ' ';

bool is_white_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_sign(char c) { return c == '+' || c == '-'; }

bool is_exponent_marker(char c) { return c == 'e' || c == 'E'; }

// A number as the number rules delimit it: its text, less the sign, and its
// value as mantissa x 10^exponent, where the mantissa keeps the first 19
// significant digits.
struct Decimal {
  std::string_view text;
  bool negative = false;
  std::uint64_t mantissa = 0;
  int significant_digits = 0;  // in the mantissa
  bool truncated = false;      // a nonzero digit did not fit in the mantissa
  long exponent = 0;
};

constexpr int MANTISSA_DIGITS = 19;
// Exponent digits beyond this change nothing: the text is far outside the
// binary32 range either way.
constexpr long EXPONENT_LIMIT = 1'000'000;

// Takes a run of digits into the decimal; returns where the run ends.
std::size_t take_digits(Decimal& decimal, std::string_view body, std::size_t at, bool in_fraction) {
  for (; at < body.size() && is_digit(body[at]); ++at) {
    const auto digit = static_cast<std::uint64_t>(body[at] - '0');
    if (decimal.significant_digits < MANTISSA_DIGITS) {
      decimal.mantissa = decimal.mantissa * 10 + digit;
      decimal.significant_digits += decimal.mantissa != 0 ? 1 : 0;  // leading zeros are not
      decimal.exponent -= in_fraction ? 1 : 0;
    } else {
      decimal.truncated = decimal.truncated || digit != 0;
      decimal.exponent += in_fraction ? 0 : 1;
    }
  }
  return at;
}

// Delimits the number at the start of `text` by the number rules; nothing
// when no digit is found there.
std::optional<Decimal> read_decimal(std::string_view text) {
  Decimal decimal;
  std::size_t at = 0;
  while (at < text.size() && is_white_space(text[at])) {
    ++at;
  }
  if (at < text.size() && is_sign(text[at])) {
    decimal.negative = text[at] == '-';
    ++at;
  }
  const std::string_view body = text.substr(at, MAX_NUMBER_LENGTH);
  std::size_t end = take_digits(decimal, body, 0, false);
  bool has_digit = end > 0;
  if (end < body.size() && body[end] == '.') {
    const std::size_t fraction_start = end + 1;
    end = take_digits(decimal, body, fraction_start, true);
    has_digit = has_digit || end > fraction_start;
  }
  if (!has_digit) {
    return std::nullopt;
  }
  if (end < body.size() && is_exponent_marker(body[end])) {
    ++end;
    bool negative_exponent = false;
    if (end < body.size() && is_sign(body[end])) {
      negative_exponent = body[end] == '-';
      ++end;
    }
    long exponent = 0;
    for (; end < body.size() && is_digit(body[end]); ++end) {
      exponent = std::min(exponent * 10 + (body[end] - '0'), EXPONENT_LIMIT);
    }
    decimal.exponent += negative_exponent ? -exponent : exponent;
  }
  decimal.text = body.substr(0, end);
  return decimal;
}

// Powers of ten that a double holds exactly.
constexpr double EXACT_POWERS_OF_TEN[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                          1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                          1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr long MAX_EXACT_POWER = 22;
constexpr std::uint64_t MAX_EXACT_MANTISSA = std::uint64_t{1} << 53;

// Whether a double in the normal binary32 range lies exactly halfway between
// two binary32 values: its 29 bits below binary32 precision are 1000...0.
bool is_binary32_midpoint(double value) {
  constexpr std::uint64_t BELOW_BINARY32 = (std::uint64_t{1} << 29) - 1;
  return (std::bit_cast<std::uint64_t>(value) & BELOW_BINARY32) == std::uint64_t{1} << 28;
}

// The nearest binary32 to a decimal, ties to even.
float decimal_to_binary32(const Decimal& decimal) {
  if (decimal.mantissa == 0) {
    return 0.0F;  // every digit is zero
  }
  // Short numbers with small exponents, such as 8.4147098E-03: the mantissa
  // and the power of ten are exact doubles, so one division or product gives
  // the nearest double. Rounding that to binary32 gives the nearest binary32
  // unless the double landed on a binary32 midpoint.
  if (!decimal.truncated && decimal.mantissa <= MAX_EXACT_MANTISSA && decimal.exponent >= -MAX_EXACT_POWER &&
      decimal.exponent <= MAX_EXACT_POWER) {
    const auto mantissa = static_cast<double>(decimal.mantissa);
    const double value = decimal.exponent < 0 ? mantissa / EXACT_POWERS_OF_TEN[-decimal.exponent]
                                              : mantissa * EXACT_POWERS_OF_TEN[decimal.exponent];
    if (!is_binary32_midpoint(value)) {
      return static_cast<float>(value);
    }
  }
  float value = 0.0F;
  const auto [end, error] =
      std::from_chars(decimal.text.data(), decimal.text.data() + decimal.text.size(), value);
  if (error == std::errc::result_out_of_range) {
    // Far above one or far below it: the first significant digit tells.
    const long first_digit_position = decimal.exponent + decimal.significant_digits - 1;
    return first_digit_position >= 0 ? std::numeric_limits<float>::infinity() : 0.0F;
  }
  return value;
}

}  // namespace

std::optional<float> parse_number(std::string_view text) {
  const std::optional<Decimal> decimal = read_decimal(text);
  if (!decimal) {
    return std::nullopt;
  }
  const float magnitude = decimal_to_binary32(*decimal);
  return decimal->negative ? -magnitude : magnitude;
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
    cursor = std::min(line.find(FIELD_SEPARATOR, cursor), line.size());
    if (field >= LEADING_FIELD_COUNT) {
      values[field - LEADING_FIELD_COUNT] = working_value;
    }
  }
  return values;
}
