// The number text: characters, digits taken a word at a time, and the
// decimal a number's text gives, before it is rounded to binary32. Shared by
// the shapes and the line walk of the record line scanner.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

// The digit's value, or something above 9 for any other character.
inline unsigned digit_value(char c) { return static_cast<unsigned>(static_cast<unsigned char>(c)) - '0'; }

inline bool is_sign(char c) { return c == '+' || c == '-'; }

inline bool is_exponent_marker(char c) { return c == 'e' || c == 'E'; }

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

inline constexpr int MANTISSA_DIGITS = 19;
// Exponent digits beyond this change nothing: the text is far outside the
// binary32 range either way.
inline constexpr long EXPONENT_LIMIT = 1'000'000;

// Takes a run of digits into the mantissa, which wraps when the run is too
// long to fit; the conversion then goes the exact way over the text.
inline const char* take_digits(const char* at, const char* end, std::uint64_t& mantissa) {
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
inline std::uint64_t load_eight(const char* at) {
  std::uint64_t word = 0;
  std::memcpy(&word, at, sizeof word);
  if (std::endian::native == std::endian::big) {
    word = reversed_bytes(word);
  }
  return word;
}

inline constexpr std::uint64_t EVERY_BYTE = 0x0101010101010101;

// Signs in a table follow no pattern a processor could predict, so they
// are applied by arithmetic, not by a branch: a mispredicted branch on
// every number costs more than the rest of its conversion.
inline long negated_if(long number, bool negate) {
  const long mask = -static_cast<long>(negate);
  return (number ^ mask) - mask;
}

// A nonzero high half in each byte of `word` that is not a digit. A digit
// is a byte 0x30 to 0x39: its high half is 3, and stays 3 when 6 is added.
// (A carry out of a byte above 0xF9 can only disturb the bytes after that
// one, which is itself marked.)
inline std::uint64_t not_digit_bytes(std::uint64_t word) {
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
inline int leading_digit_count(std::uint64_t word) {
  constexpr std::uint64_t AFTER_THE_LAST_BYTE = std::uint64_t{1} << 63;
  const std::uint64_t marks = (not_digit_bytes(word) >> 4) | AFTER_THE_LAST_BYTE;
  return (std::countr_zero(marks) + 1) / 8;
}

// The value of the first `count` (0 to 8) digits of `word`: the digits are
// moved to the top, with zeros before them, then combined in pairs, fours
// and eights by three multiplications. (The move is made in two halves, so
// that a count of 0, which moves every byte out, is no shift by 64.)
inline std::uint64_t leading_digits_value(std::uint64_t word, int count) {
  const int half_move = 4 * (8 - count);
  std::uint64_t digits = (word - '0' * EVERY_BYTE) << half_move << half_move;
  digits = digits * 10 + (digits >> 8);
  return ((digits & 0x000000FF000000FF) * 0x000F424000000064 +
          ((digits >> 16) & 0x000000FF000000FF) * 0x0000271000000001) >>
         32;
}

inline constexpr std::uint64_t SMALL_POWERS_OF_TEN[] = {1,       10,        100,        1'000,      10'000,
                                                        100'000, 1'000'000, 10'000'000, 100'000'000};

// A fraction's digits: most fractions are long runs (seven digits in
// 8.4147098E-03), so up to eight are taken at once, with no branch for each
// digit, and any further ones one by one. (Integer parts are mostly one
// digit, where this costs more than it saves.)
inline const char* take_fraction_digits(const char* at, const char* end, std::uint64_t& mantissa) {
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
inline long take_exponent_digits(const char*& at, const char* end) {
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

inline bool starts_with_digit(const char* at, const char* end) { return at < end && digit_value(*at) <= 9; }
