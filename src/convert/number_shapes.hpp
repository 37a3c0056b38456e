// The shapes a number's text takes, each recognised as fast as it can be:
// the example's (8.4147098E-03) and a script's plain decimal (-95.892426)
// whole, from words, and any other the general way, digit run by digit run.
#pragma once

#include "convert/number_text.hpp"
#include "convert/record_line_scanner.hpp"

// The shape that tables written by Fortran's E format hold, as the example
// does: one digit, a point, seven digits, an exponent of a sign and two
// digits, as in 8.4147098E-03. Recognised from two overlapping words with
// no branch for each character; any other text goes the general way.
inline constexpr std::size_t USUAL_SHAPE_LENGTH = 13;  // d.dddddddE+dd
inline constexpr int USUAL_SHAPE_DIGITS = 8;
inline constexpr int USUAL_SHAPE_FRACTION_DIGITS = 7;
inline constexpr std::size_t USUAL_MARKER_POSITION = 9;

// Bytes of each word that must be digits, and where the point and the
// exponent's marker and sign stand.
inline constexpr std::uint64_t FIRST_WORD_DIGITS = 0xFFFFFFFFFFFF00FF;   // d . d d d d d d
inline constexpr std::uint64_t SECOND_WORD_DIGITS = 0xFFFF0000FFFFFFFF;  // d d d d E s d d

// The point, the exponent's marker in lower case and its sign, as one
// number: all the shape's other characters, tested at once.
inline constexpr std::uint64_t POINT_AND_PLUS = '.' | 'e' << 8 | '+' << 16;
inline constexpr std::uint64_t POINT_AND_MINUS = '.' | 'e' << 8 | '-' << 16;
inline constexpr std::uint64_t LOWER_CASE_MARKER = 0x20 << 8;

// Whether the thirteen characters in the two words (from the first and the
// sixth character) have the shape. The whole shape is tested with one
// branch, since the characters where other numbers depart from it vary from
// number to number.
inline bool has_usual_shape_in_words(std::uint64_t first, std::uint64_t second) {
  const std::uint64_t not_digits =
      (not_digit_bytes(first) & FIRST_WORD_DIGITS) | (not_digit_bytes(second) & SECOND_WORD_DIGITS);
  const std::uint64_t punctuation = ((first >> 8) & 0xFF) | ((second >> 24) & 0xFFFF00) | LOWER_CASE_MARKER;
  return (not_digits == 0) & ((punctuation == POINT_AND_PLUS) | (punctuation == POINT_AND_MINUS));
}

// The eight digits of a text of the shape as the mantissa, and its written
// exponent.
inline void read_usual_shape_value(const char* at, std::uint64_t& mantissa, long& exponent) {
  const std::uint64_t first = load_eight(at);
  const std::uint64_t second = load_eight(at + 5);
  // The eight digits without the point, the last of them from the second word.
  const std::uint64_t digits =
      (first & 0xFF) | ((first >> 8) & 0x00FFFFFFFFFFFF00) | ((second & 0xFF000000) << 32);
  mantissa = leading_digits_value(digits, USUAL_SHAPE_DIGITS);
  const auto written = static_cast<long>(digit_value(at[11]) * 10 + digit_value(at[12]));
  exponent = negated_if(written, at[10] == '-');
}

// Where the marker should stand, most other numbers have a digit or a
// separator: they are turned away before the words are taken apart.
inline bool has_usual_shape_within(const char* at, const char* end) {
  return static_cast<std::size_t>(end - at) >= USUAL_SHAPE_LENGTH &&
         (at[USUAL_MARKER_POSITION] | 0x20) == 'e' &&
         has_usual_shape_in_words(load_eight(at), load_eight(at + 5));
}

// Gives the eight digits as the mantissa and the written exponent. The
// caller tells whether a third exponent digit follows, which makes it
// another shape.
inline bool read_usual_shape(const char* at, const char* end, std::uint64_t& mantissa, long& exponent) {
  if (!has_usual_shape_within(at, end)) {
    return false;
  }
  read_usual_shape_value(at, mantissa, exponent);
  return true;
}

// The shape scripts print: a plain decimal such as -95.892426 or
// 0.00841471, one to seven digits, a point and one to sixteen digits, with
// no exponent and at most MANTISSA_DIGITS digits in all. Recognised a word
// at a time; the text must hold a few more characters than the longest such
// number, so that each word can be loaded.
inline constexpr std::size_t PLAIN_SHAPE_SPAN = 25;  // seven digits, the point, sixteen digits, one more

// Gives the digits as the mantissa, how many follow the point, and the end.
inline bool read_plain_shape(const char* at, const char* end, std::uint64_t& mantissa, int& fraction_digits,
                             const char*& number_end) {
  if (static_cast<std::size_t>(end - at) < PLAIN_SHAPE_SPAN) {
    return false;
  }
  const std::uint64_t integer_word = load_eight(at);
  const int integer_digits = leading_digit_count(integer_word);
  if (integer_digits == 0 || integer_digits == 8 || at[integer_digits] != '.') {
    return false;
  }
  const char* const fraction = at + integer_digits + 1;
  const std::uint64_t fraction_word = load_eight(fraction);
  int count = leading_digit_count(fraction_word);
  if (count == 0) {
    return false;
  }
  mantissa = leading_digits_value(integer_word, integer_digits) * SMALL_POWERS_OF_TEN[count] +
             leading_digits_value(fraction_word, count);
  // A fraction of eight digits or more goes on in the next word, taken
  // without a branch: fraction lengths vary from number to number.
  const std::uint64_t more_word = load_eight(fraction + 8);
  const int more = leading_digit_count(more_word) & -static_cast<int>(count == 8);
  mantissa = mantissa * SMALL_POWERS_OF_TEN[more] + leading_digits_value(more_word, more);
  count += more;
  const char after = fraction[count];
  if (digit_value(after) <= 9 || is_exponent_marker(after) || integer_digits + count > MANTISSA_DIGITS) {
    return false;
  }
  fraction_digits = count;
  number_end = fraction + count;
  return true;
}

// Any other number, its sign taken: a run of digits, a point and a run of
// digits, and an exponent, each part optional but a digit required.
inline bool read_any_shape(const char* at, const char* end, Decimal& decimal) {
  const char* const text = at;
  std::uint64_t mantissa = 0;
  at = take_digits(at, end, mantissa);
  int fraction_digits = 0;
  int points = 0;
  if (at < end && *at == '.') {
    points = 1;
    const char* fraction = ++at;
    at = take_fraction_digits(at, end, mantissa);
    fraction_digits = static_cast<int>(at - fraction);
  }
  const int digits = static_cast<int>(at - text) - points;
  if (digits == 0) {
    return false;
  }
  long exponent = 0;
  if (at < end && is_exponent_marker(*at)) {
    ++at;
    bool negative_exponent = false;
    if (at < end && is_sign(*at)) {
      negative_exponent = *at == '-';
      ++at;
    }
    exponent = take_exponent_digits(at, end);
    exponent = negative_exponent ? -exponent : exponent;
  }
  decimal = {text, at, false, mantissa, digits, fraction_digits, exponent};
  return true;
}

// Takes the number's sign, if any; returns the end of the longest text its
// digits may take.
inline const char* take_sign(const char*& at, const char* line_end, bool& negative) {
  negative = false;
  if (at < line_end && is_sign(*at)) {
    negative = *at == '-';
    ++at;
  }
  return at + std::min<std::size_t>(static_cast<std::size_t>(line_end - at), MAX_NUMBER_LENGTH);
}

// Delimits and accumulates the number that starts exactly at `at`; false
// when no digit is found there. The two common shapes are recognised whole
// first; every other shape is read the general way.
inline bool read_decimal(const char* at, const char* line_end, Decimal& decimal) {
  bool negative = false;
  const char* const end = take_sign(at, line_end, negative);
  std::uint64_t mantissa = 0;
  long exponent = 0;
  int fraction_digits = 0;
  const char* number_end = nullptr;
  if (read_usual_shape(at, end, mantissa, exponent) && !starts_with_digit(at + USUAL_SHAPE_LENGTH, end)) {
    decimal = {at,       at + USUAL_SHAPE_LENGTH, negative,
               mantissa, USUAL_SHAPE_DIGITS,      USUAL_SHAPE_FRACTION_DIGITS,
               exponent};
    return true;
  }
  if (read_plain_shape(at, end, mantissa, fraction_digits, number_end)) {
    const int digits = static_cast<int>(number_end - at) - 1;
    decimal = {at, number_end, negative, mantissa, digits, fraction_digits, 0};
    return true;
  }
  if (!read_any_shape(at, end, decimal)) {
    return false;
  }
  decimal.negative = negative;
  return true;
}
