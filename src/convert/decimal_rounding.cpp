#include "convert/decimal_rounding.hpp"

#include <array>
#include <cstddef>
#include <cstdint>

#include "convert/binary32_rounding.hpp"
#include "host/bit_cast.hpp"

namespace {

// Every binary32 and every midpoint between two of them has fewer than 120
// significant decimal digits, so digits beyond the first KEPT_DIGITS can
// change the result only by being zero or not: a dropped nonzero digit is
// kept as one digit 1 after them, which lies on the same side of every
// midpoint as the whole number does.
constexpr int KEPT_DIGITS = 200;

constexpr std::uint32_t INFINITY_BITS = 0x7F800000;

// A number's significant digits, D, and its power of ten, E: the decimal is
// D x 10^E, with D of at most KEPT_DIGITS + 1 digits.
struct SignificantDigits {
  std::array<char, KEPT_DIGITS + 1> digits{};
  int count = 0;
  long long power = 0;  // E, of the last digit
  long long first = 0;  // the power of ten of the first digit
};

// The nonzero digits' span of `text` (digits and at most one point), or a
// count of 0 for zero.
SignificantDigits significant_digits(std::string_view text, long exponent) {
  long long integer_digits = 0;
  for (const char c : text) {
    if (c == '.') {
      break;
    }
    ++integer_digits;
  }
  SignificantDigits number;
  long long place = integer_digits;  // the power of ten of the next digit, plus one
  bool dropped_nonzero = false;
  int last_nonzero = 0;  // digits kept up to the last nonzero one
  for (const char c : text) {
    if (c == '.') {
      continue;
    }
    --place;
    if (number.count == 0 && c == '0') {
      continue;
    }
    if (number.count == 0) {
      number.first = place;
    }
    if (number.count < KEPT_DIGITS) {
      number.digits[static_cast<std::size_t>(number.count++)] = c;
      last_nonzero = c != '0' ? number.count : last_nonzero;
    } else {
      dropped_nonzero = dropped_nonzero || c != '0';
    }
  }
  if (dropped_nonzero) {
    number.digits[static_cast<std::size_t>(number.count++)] = '1';
  } else {
    number.count = last_nonzero;
  }
  number.first += exponent;
  number.power = number.first - number.count + 1;
  return number;
}

// An unsigned integer of up to LIMBS 32-bit limbs, the least significant
// first: enough for D x 5^E x 2^k and for a midpoint x 5^-E x 2^k.
constexpr std::size_t LIMBS = 40;
struct BigNumber {
  std::array<std::uint32_t, LIMBS> limbs{};
  std::size_t size = 0;
};

void multiply_add(BigNumber& number, std::uint32_t factor, std::uint32_t addend) {
  std::uint64_t carry = addend;
  for (std::size_t i = 0; i < number.size; ++i) {
    const std::uint64_t product = std::uint64_t{number.limbs[i]} * factor + carry;
    number.limbs[i] = static_cast<std::uint32_t>(product);
    carry = product >> 32;
  }
  if (carry != 0) {
    number.limbs[number.size++] = static_cast<std::uint32_t>(carry);
  }
}

void multiply_by_power_of_five(BigNumber& number, long long power) {
  constexpr std::uint32_t FIVE_TO_THE_13 = 1'220'703'125;
  for (; power >= 13; power -= 13) {
    multiply_add(number, FIVE_TO_THE_13, 0);
  }
  std::uint32_t rest = 1;
  for (; power > 0; --power) {
    rest *= 5;
  }
  multiply_add(number, rest, 0);
}

void shift_left(BigNumber& number, long long bits) {
  const auto whole = static_cast<std::size_t>(bits / 32);
  const auto part = static_cast<unsigned>(bits % 32);
  if (number.size == 0) {
    return;
  }
  number.limbs[number.size] = 0;
  for (std::size_t i = number.size + 1; i-- > 0;) {
    const std::uint32_t low = i > 0 && part != 0 ? number.limbs[i - 1] >> (32 - part) : 0;
    number.limbs[i + whole] = (number.limbs[i] << part) | low;
  }
  for (std::size_t i = 0; i < whole; ++i) {
    number.limbs[i] = 0;
  }
  number.size += whole + 1;
  while (number.size > 0 && number.limbs[number.size - 1] == 0) {
    --number.size;
  }
}

int compare(const BigNumber& a, const BigNumber& b) {
  if (a.size != b.size) {
    return a.size < b.size ? -1 : 1;
  }
  for (std::size_t i = a.size; i-- > 0;) {
    if (a.limbs[i] != b.limbs[i]) {
      return a.limbs[i] < b.limbs[i] ? -1 : 1;
    }
  }
  return 0;
}

BigNumber from_digits(const SignificantDigits& number) {
  BigNumber big;
  for (int at = 0; at < number.count;) {
    std::uint32_t chunk = 0;
    std::uint32_t scale = 1;
    for (int end = at + 9; at < end && at < number.count; ++at) {
      chunk = chunk * 10 + static_cast<std::uint32_t>(number.digits[static_cast<std::size_t>(at)] - '0');
      scale *= 10;
    }
    multiply_add(big, scale, chunk);
  }
  return big;
}

// The sign of D x 10^E less the midpoint between the non-negative binary32
// of bits `below` and the next one up. `scaled_digits` is D x 5^E where E
// is not negative, else D.
int compare_with_midpoint_above(const BigNumber& scaled_digits, long long power, std::uint32_t below) {
  const std::uint32_t biased_exponent = below >> 23;
  const std::uint32_t fraction = below & 0x7FFFFF;
  const std::uint32_t significand = biased_exponent == 0 ? fraction : fraction | 0x800000;
  const long long binary_power = biased_exponent == 0 ? -149 : static_cast<long long>(biased_exponent) - 150;
  // The midpoint is (2 x significand + 1) x 2^(binary_power - 1).
  BigNumber midpoint;
  midpoint.limbs[0] = 2 * significand + 1;
  midpoint.size = 1;
  BigNumber number = scaled_digits;
  if (power < 0) {
    multiply_by_power_of_five(midpoint, -power);
  }
  const long long twos = power - (binary_power - 1);
  if (twos > 0) {
    shift_left(number, twos);
  } else {
    shift_left(midpoint, -twos);
  }
  return compare(number, midpoint);
}

// A double within a few units in its last place of D x 10^E, from D's
// first 19 digits: D x 10^E lies in the normal double range here.
double approximately(const SignificantDigits& number) {
  std::uint64_t leading = 0;
  const int taken = number.count < 19 ? number.count : 19;
  for (int at = 0; at < taken; ++at) {
    leading = leading * 10 + static_cast<std::uint64_t>(number.digits[static_cast<std::size_t>(at)] - '0');
  }
  double value = static_cast<double>(leading);
  long long power = number.power + (number.count - taken);
  for (; power > MAX_EXACT_POWER; power -= MAX_EXACT_POWER) {
    value *= EXACT_POWERS_OF_TEN[MAX_EXACT_POWER];
  }
  for (; power < -MAX_EXACT_POWER; power += MAX_EXACT_POWER) {
    value /= EXACT_POWERS_OF_TEN[MAX_EXACT_POWER];
  }
  return power < 0 ? value / EXACT_POWERS_OF_TEN[-power] : value * EXACT_POWERS_OF_TEN[power];
}

// Exactly one operation on exact doubles gives the nearest double, which
// rounds to the nearest binary32 unless it lies on a binary32 midpoint.
bool is_one_exact_operation(const SignificantDigits& number) {
  return number.count <= 15 && number.power >= -MAX_EXACT_POWER && number.power <= MAX_EXACT_POWER;
}

}  // namespace

float nearest_binary32(std::string_view digits, long exponent) {
  const SignificantDigits number = significant_digits(digits, exponent);
  // Above 10^39 every number is beyond the largest binary32's rounding
  // range; below 10^-46, nearer zero than the least subnormal's half.
  if (number.count == 0 || number.first < -46) {
    return 0.0F;
  }
  if (number.first > 38) {
    return host::bit_cast<float>(INFINITY_BITS);
  }
  const double approximate = approximately(number);
  if (is_one_exact_operation(number) && !is_binary32_midpoint(approximate)) {
    return static_cast<float>(approximate);
  }
  // The guess is within one binary32 of the nearest; each step below moves
  // it to a neighbour nearer the number, the midpoints decided exactly.
  constexpr double TWO_TO_THE_128 = 0x1p128;
  std::uint32_t bits = approximate >= TWO_TO_THE_128
                           ? INFINITY_BITS
                           : host::bit_cast<std::uint32_t>(static_cast<float>(approximate));
  BigNumber scaled_digits = from_digits(number);
  if (number.power > 0) {
    multiply_by_power_of_five(scaled_digits, number.power);
  }
  for (;;) {
    if (bits < INFINITY_BITS) {
      const int above = compare_with_midpoint_above(scaled_digits, number.power, bits);
      if (above > 0 || (above == 0 && (bits & 1) != 0)) {
        ++bits;
        continue;
      }
    }
    if (bits > 0) {
      const int below = compare_with_midpoint_above(scaled_digits, number.power, bits - 1);
      if (below < 0 || (below == 0 && (bits & 1) != 0)) {
        --bits;
        continue;
      }
    }
    return host::bit_cast<float>(bits);
  }
}
