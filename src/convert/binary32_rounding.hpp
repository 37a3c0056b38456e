// Rounding a decimal to the nearest binary32, ties to even: one exact
// operation on doubles where that is exact, otherwise the exact conversion
// of the text.
#pragma once

#include <cstddef>
#include <cstdint>

#include "convert/decimal_rounding.hpp"
#include "convert/number_text.hpp"
#include "host/bit_cast.hpp"

// `magnitude` (not negative) with its sign bit set when `negative`.
inline float with_sign(float magnitude, bool negative) {
  return host::bit_cast<float>(host::bit_cast<std::uint32_t>(magnitude) | std::uint32_t{negative} << 31);
}

// Powers of ten that a double holds exactly.
inline constexpr double EXACT_POWERS_OF_TEN[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                 1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
inline constexpr long MAX_EXACT_POWER = 22;
inline constexpr std::uint64_t MAX_EXACT_MANTISSA = std::uint64_t{1} << 53;

// Whether a double in the normal binary32 range lies exactly halfway between
// two binary32 values: its 29 bits below binary32 precision are 1000...0.
inline bool is_binary32_midpoint(double value) {
  constexpr std::uint64_t BELOW_BINARY32 = (std::uint64_t{1} << 29) - 1;
  return (host::bit_cast<std::uint64_t>(value) & BELOW_BINARY32) == std::uint64_t{1} << 28;
}

// The exact way, for any number: the text's digits before its exponent.
inline float convert_exactly(const Decimal& decimal) {
  const char* digits_end = decimal.text;
  while (digits_end < decimal.end && !is_exponent_marker(*digits_end)) {
    ++digits_end;
  }
  return nearest_binary32({decimal.text, static_cast<std::size_t>(digits_end - decimal.text)},
                          decimal.exponent);
}

// The doubles nearest to 10^-k.
inline constexpr double NEAREST_NEGATIVE_POWERS_OF_TEN[] = {
    1e-0,  1e-1,  1e-2,  1e-3,  1e-4,  1e-5,  1e-6,  1e-7,  1e-8,  1e-9,  1e-10, 1e-11,
    1e-12, 1e-13, 1e-14, 1e-15, 1e-16, 1e-17, 1e-18, 1e-19, 1e-20, 1e-21, 1e-22};

// Whether a double within two units in the last place of the exact value
// could round to another binary32 than the exact value does: its 29 bits
// below binary32 precision lie within three of 1000...0.
inline bool is_near_binary32_midpoint(double value) {
  constexpr std::uint64_t BELOW_BINARY32 = (std::uint64_t{1} << 29) - 1;
  const std::uint64_t below = host::bit_cast<std::uint64_t>(value) & BELOW_BINARY32;
  return below - ((std::uint64_t{1} << 28) - 3) <= 6;
}

// Short numbers with small exponents, such as 8.4147098E-03: the mantissa
// and the power of ten are exact doubles, so one division or product gives
// the nearest double. Rounding that to binary32 gives the nearest binary32
// unless the double landed on a binary32 midpoint. A division takes many
// times as long as a product, so a quotient is first taken as the product by
// the nearest double to 10^-k, at most two units in the last place off: it
// rounds to the same binary32 unless it lies that near a midpoint. False
// where this cannot tell the value.
inline bool convert_by_one_operation(std::uint64_t mantissa, long exponent, float& value) {
  if (mantissa > MAX_EXACT_MANTISSA || exponent < -MAX_EXACT_POWER || exponent > MAX_EXACT_POWER) {
    return false;
  }
  const auto exact = static_cast<double>(mantissa);
  double nearest = exponent < 0 ? exact * NEAREST_NEGATIVE_POWERS_OF_TEN[-exponent]
                                : exact * EXACT_POWERS_OF_TEN[exponent];
  if (exponent < 0 && is_near_binary32_midpoint(nearest)) {
    nearest = exact / EXACT_POWERS_OF_TEN[-exponent];
  }
  if (is_binary32_midpoint(nearest)) {
    return false;
  }
  value = static_cast<float>(nearest);
  return true;
}

// The nearest binary32 to a decimal, ties to even.
inline float decimal_to_binary32(const Decimal& decimal) {
  float value = 0.0F;
  if (decimal.digits <= MANTISSA_DIGITS &&
      convert_by_one_operation(decimal.mantissa, decimal.exponent - decimal.fraction_digits, value)) {
    return value;  // zero digits give zero here; with a large exponent, the exact way does
  }
  return convert_exactly(decimal);
}

inline float value_of(const Decimal& decimal) {
  const float magnitude = decimal_to_binary32(decimal);
  return decimal.negative ? -magnitude : magnitude;
}
