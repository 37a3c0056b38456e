#include "record_line_scanner.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <system_error>

namespace {

constexpr char FIELD_SEPARATOR = ' ';

// The digit's value, or something above 9 for any other character.
unsigned digit_value(char c) { return static_cast<unsigned>(static_cast<unsigned char>(c)) - '0'; }

bool is_sign(char c) { return c == '+' || c == '-'; }

bool is_exponent_marker(char c) { return c == 'e' || c == 'E'; }

// A number as the number rules delimit it, read in one pass: its text less
// the sign, and its digits as one integer, the mantissa. The mantissa is
// exact while the number has at most MANTISSA_DIGITS digits, leading zeros
// included; a longer one takes the exact way over its text.
struct Decimal {
  const char* text = nullptr;
  const char* end = nullptr;  // the first character after the number
  bool negative = false;
  std::uint64_t mantissa = 0;
  int digits = 0;  // in the integer part and the fraction, leading zeros included
  int fraction_digits = 0;
  long exponent = 0;  // the written exponent
};

constexpr int MANTISSA_DIGITS = 19;
// Exponent digits beyond this change nothing: the text is far outside the
// binary32 range either way.
constexpr long EXPONENT_LIMIT = 1'000'000;

// Takes a run of digits into the mantissa, which wraps when the run is too
// long to fit; the conversion then goes the exact way over the text.
const char* take_digits(const char* at, const char* end, std::uint64_t& mantissa) {
  std::uint64_t accumulated = mantissa;  // a local: the stores through `at` cannot alias it
  for (unsigned digit = 0; at < end && (digit = digit_value(*at)) <= 9; ++at) {
    accumulated = accumulated * 10 + digit;
  }
  mantissa = accumulated;
  return at;
}

// The word with its bytes in the opposite order; compilers make it one
// instruction.
constexpr std::uint64_t reversed_bytes(std::uint64_t word) {
  word = ((word & 0x00FF00FF00FF00FF) << 8) | ((word >> 8) & 0x00FF00FF00FF00FF);
  word = ((word & 0x0000FFFF0000FFFF) << 16) | ((word >> 16) & 0x0000FFFF0000FFFF);
  return (word << 32) | (word >> 32);
}

// Eight characters as one word, the first in the lowest byte, on any host:
// one load, and on a big-endian host one byte swap.
std::uint64_t load_eight(const char* at) {
  std::uint64_t word = 0;
  std::memcpy(&word, at, sizeof word);
  if (std::endian::native == std::endian::big) {
    word = reversed_bytes(word);
  }
  return word;
}

constexpr std::uint64_t EVERY_BYTE = 0x0101010101010101;

// Signs in a table follow no pattern a processor could predict, so they
// are applied by arithmetic, not by a branch: a mispredicted branch on
// every number costs more than the rest of its conversion.
long negated_if(long number, bool negate) {
  const long mask = -static_cast<long>(negate);
  return (number ^ mask) - mask;
}

// `magnitude` (not negative) with its sign bit set when `negative`.
float with_sign(float magnitude, bool negative) {
  return std::bit_cast<float>(std::bit_cast<std::uint32_t>(magnitude) | std::uint32_t{negative} << 31);
}

// A nonzero high half in each byte of `word` that is not a digit. A digit
// is a byte 0x30 to 0x39: its high half is 3, and stays 3 when 6 is added.
// (A carry out of a byte above 0xF9 can only disturb the bytes after that
// one, which is itself marked.)
std::uint64_t not_digit_bytes(std::uint64_t word) {
  constexpr std::uint64_t HIGH_HALVES = 0xF0 * EVERY_BYTE;
  constexpr std::uint64_t DIGIT_HIGH_HALVES = 0x30 * EVERY_BYTE;
  return ((word & HIGH_HALVES) ^ DIGIT_HIGH_HALVES) |
         (((word + 6 * EVERY_BYTE) & HIGH_HALVES) ^ DIGIT_HIGH_HALVES);
}

// How many of the eight characters in `word` are digits before the first
// that is not. Each byte's mark is moved to its low half and a mark put
// above the last byte, so that the count is never taken of zero: the
// compiler would test for zero with a branch, and whether eight digits
// follow varies from number to number.
int leading_digit_count(std::uint64_t word) {
  constexpr std::uint64_t AFTER_THE_LAST_BYTE = std::uint64_t{1} << 63;
  const std::uint64_t marks = (not_digit_bytes(word) >> 4) | AFTER_THE_LAST_BYTE;
  return (std::countr_zero(marks) + 1) / 8;
}

// The value of the first `count` (0 to 8) digits of `word`: the digits are
// moved to the top, with zeros before them, then combined in pairs, fours
// and eights by three multiplications. (The move is made in two halves, so
// that a count of 0, which moves every byte out, is no shift by 64.)
std::uint64_t leading_digits_value(std::uint64_t word, int count) {
  const int half_move = 4 * (8 - count);
  std::uint64_t digits = (word - '0' * EVERY_BYTE) << half_move << half_move;
  digits = digits * 10 + (digits >> 8);
  return ((digits & 0x000000FF000000FF) * 0x000F424000000064 +
          ((digits >> 16) & 0x000000FF000000FF) * 0x0000271000000001) >>
         32;
}

constexpr std::uint64_t SMALL_POWERS_OF_TEN[] = {1,       10,        100,        1'000,      10'000,
                                                 100'000, 1'000'000, 10'000'000, 100'000'000};

// A fraction's digits: most fractions are long runs (seven digits in
// 8.4147098E-03), so up to eight are taken at once, with no branch for each
// digit, and any further ones one by one. (Integer parts are mostly one
// digit, where this costs more than it saves.)
const char* take_fraction_digits(const char* at, const char* end, std::uint64_t& mantissa) {
  if (end - at < 8) {
    return take_digits(at, end, mantissa);
  }
  const std::uint64_t word = load_eight(at);
  const int count = leading_digit_count(word);
  if (count == 0) {
    return at;
  }
  mantissa = mantissa * SMALL_POWERS_OF_TEN[count] + leading_digits_value(word, count);
  return count < 8 ? at + count : take_digits(at + 8, end, mantissa);
}

// An exponent's digits, as a number that stops growing at EXPONENT_LIMIT.
// Most exponents have two digits, as in 8.4147098E-03: those are taken
// without the loop.
long take_exponent_digits(const char*& at, const char* end) {
  if (end - at >= 3) {
    const unsigned tens = digit_value(at[0]);
    const unsigned units = digit_value(at[1]);
    if (tens <= 9 && units <= 9 && digit_value(at[2]) > 9) {
      at += 2;
      return static_cast<long>(tens * 10 + units);
    }
  }
  long exponent = 0;
  for (unsigned digit = 0; at < end && (digit = digit_value(*at)) <= 9; ++at) {
    exponent = std::min(exponent * 10 + static_cast<long>(digit), EXPONENT_LIMIT);
  }
  return exponent;
}

bool starts_with_digit(const char* at, const char* end) { return at < end && digit_value(*at) <= 9; }

// The shape that tables written by Fortran's E format hold, as the example
// does: one digit, a point, seven digits, an exponent of a sign and two
// digits, as in 8.4147098E-03. Recognised from two overlapping words with
// no branch for each character; any other text goes the general way.
constexpr std::size_t USUAL_SHAPE_LENGTH = 13;  // d.dddddddE+dd
constexpr int USUAL_SHAPE_DIGITS = 8;
constexpr int USUAL_SHAPE_FRACTION_DIGITS = 7;
constexpr std::size_t USUAL_MARKER_POSITION = 9;

// Bytes of each word that must be digits, and where the point and the
// exponent's marker and sign stand.
constexpr std::uint64_t FIRST_WORD_DIGITS = 0xFFFFFFFFFFFF00FF;   // d . d d d d d d
constexpr std::uint64_t SECOND_WORD_DIGITS = 0xFFFF0000FFFFFFFF;  // d d d d E s d d

// The point, the exponent's marker in lower case and its sign, as one
// number: all the shape's other characters, tested at once.
constexpr std::uint64_t POINT_AND_PLUS = '.' | 'e' << 8 | '+' << 16;
constexpr std::uint64_t POINT_AND_MINUS = '.' | 'e' << 8 | '-' << 16;
constexpr std::uint64_t LOWER_CASE_MARKER = 0x20 << 8;

// Gives the eight digits as the mantissa and the written exponent. The
// whole shape is tested with one branch, since the characters where other
// numbers depart from it vary from number to number. The caller tells
// whether a third exponent digit follows, which makes it another shape.
inline bool read_usual_shape(const char* at, const char* end, std::uint64_t& mantissa, long& exponent) {
  // Where the marker should stand, most other numbers have a digit or a
  // separator: they are turned away before the words are taken apart.
  if (static_cast<std::size_t>(end - at) < USUAL_SHAPE_LENGTH || (at[USUAL_MARKER_POSITION] | 0x20) != 'e') {
    return false;
  }
  const std::uint64_t first = load_eight(at);
  const std::uint64_t second = load_eight(at + 5);
  const std::uint64_t not_digits =
      (not_digit_bytes(first) & FIRST_WORD_DIGITS) | (not_digit_bytes(second) & SECOND_WORD_DIGITS);
  const std::uint64_t punctuation = ((first >> 8) & 0xFF) | ((second >> 24) & 0xFFFF00) | LOWER_CASE_MARKER;
  const bool negative_exponent = punctuation == POINT_AND_MINUS;
  if (!((not_digits == 0) & ((punctuation == POINT_AND_PLUS) | negative_exponent))) {
    return false;
  }
  // The eight digits without the point, the last of them from the second word.
  const std::uint64_t digits =
      (first & 0xFF) | ((first >> 8) & 0x00FFFFFFFFFFFF00) | ((second & 0xFF000000) << 32);
  mantissa = leading_digits_value(digits, USUAL_SHAPE_DIGITS);
  const auto written = static_cast<long>(digit_value(at[11]) * 10 + digit_value(at[12]));
  exponent = negated_if(written, negative_exponent);
  return true;
}

// The shape scripts print: a plain decimal such as -95.892426 or
// 0.00841471, one to seven digits, a point and one to sixteen digits, with
// no exponent and at most MANTISSA_DIGITS digits in all. Recognised a word
// at a time; the text must hold a few more characters than the longest such
// number, so that each word can be loaded.
constexpr std::size_t PLAIN_SHAPE_SPAN = 25;  // seven digits, the point, sixteen digits, one more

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
bool read_any_shape(const char* at, const char* end, Decimal& decimal) {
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
const char* take_sign(const char*& at, const char* line_end, bool& negative) {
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
bool read_decimal(const char* at, const char* line_end, Decimal& decimal) {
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

// The power of ten of the number's first nonzero digit: 0 for 1.5, -3 for
// 0.0012, with the written exponent added. Nothing when every digit is zero.
bool first_digit_position(const Decimal& decimal, long& position) {
  long place = decimal.digits - decimal.fraction_digits - 1;
  for (const char* at = decimal.text; at < decimal.end && *at != 'e' && *at != 'E'; ++at) {
    if (*at == '.') {
      continue;
    }
    if (*at != '0') {
      position = place + decimal.exponent;
      return true;
    }
    --place;
  }
  return false;
}

// The exact way, for any number: the standard library's correctly rounded
// conversion of the text, and the sign of the overflow where it has none.
float convert_exactly(const Decimal& decimal) {
  long position = 0;
  if (!first_digit_position(decimal, position)) {
    return 0.0F;
  }
  float value = 0.0F;
  const auto [end, error] = std::from_chars(decimal.text, decimal.end, value);
  if (error == std::errc::result_out_of_range) {
    // Far above one or far below it: the first significant digit tells.
    return position >= 0 ? std::numeric_limits<float>::infinity() : 0.0F;
  }
  return value;
}

// Short numbers with small exponents, such as 8.4147098E-03: the mantissa
// and the power of ten are exact doubles, so one division or product gives
// the nearest double. Rounding that to binary32 gives the nearest binary32
// unless the double landed on a binary32 midpoint. False where this cannot
// tell the value.
inline bool convert_by_one_operation(std::uint64_t mantissa, long exponent, float& value) {
  if (mantissa > MAX_EXACT_MANTISSA || exponent < -MAX_EXACT_POWER || exponent > MAX_EXACT_POWER) {
    return false;
  }
  const auto exact = static_cast<double>(mantissa);
  const double nearest =
      exponent < 0 ? exact / EXACT_POWERS_OF_TEN[-exponent] : exact * EXACT_POWERS_OF_TEN[exponent];
  if (is_binary32_midpoint(nearest)) {
    return false;
  }
  value = static_cast<float>(nearest);
  return true;
}

// The nearest binary32 to a decimal, ties to even.
float decimal_to_binary32(const Decimal& decimal) {
  float value = 0.0F;
  if (decimal.digits <= MANTISSA_DIGITS &&
      convert_by_one_operation(decimal.mantissa, decimal.exponent - decimal.fraction_digits, value)) {
    return value;  // zero digits give zero here; with a large exponent, the exact way does
  }
  return convert_exactly(decimal);
}

float value_of(const Decimal& decimal) {
  const float magnitude = decimal_to_binary32(decimal);
  return decimal.negative ? -magnitude : magnitude;
}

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

// The field steps of one line. The converter's instance only delimits the
// leading fields: their numbers count only where no value field before has
// given one, which is rare. The reporting instance, for the checker, parses
// them as it goes and records every step.
template <bool REPORTING>
ValueRecord scan_fields(std::string_view line, RecordLineReport* report) {
  const char* at = line.data();
  const char* const end = at + line.size();
  const char* leading_fields[LEADING_FIELD_COUNT];
  for (int field = 0; field < LEADING_FIELD_COUNT; ++field) {
    leading_fields[field] = skip_spaces(at, end);
    if constexpr (REPORTING) {
      float value = 0.0F;
      const Step step = step_field(leading_fields[field], end, value);
      (*report)[field] = report_of(line, leading_fields[field], step, value);
      at = step.end;
    } else {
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
  if (read_usual_shape(text, end, mantissa, exponent)) {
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
std::size_t take_usual_line(const char* const text, const char* const end, ValueRecord& values) {
  const char* at = text;
  for (int field = 0; field < LEADING_FIELD_COUNT; ++field) {
    // One to seven digits, counted in one word: index fields change length
    // every few lines.
    at = skip_spaces(at, end);
    if (end - at < 8) {
      return 0;
    }
    const int digits = leading_digit_count(load_eight(at));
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

ValueRecord scan_record_line(std::string_view line) { return scan_fields<false>(line, nullptr); }

ValueRecord scan_record_line(std::string_view line, RecordLineReport& report) {
  return scan_fields<true>(line, &report);
}

std::size_t scan_usual_record_line(std::string_view text, ValueRecord& values) {
  ValueRecord taken;
  const std::size_t length = take_usual_line(text.data(), text.data() + text.size(), taken);
  if (length != 0) {
    values = taken;
  }
  return length;
}
