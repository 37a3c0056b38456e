#include "convert/value_text.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "convert/decimal_rounding.hpp"

namespace {

// Numbers that overflow to the infinities: no table can write an infinity
// otherwise.
constexpr std::string_view POSITIVE_INFINITY_TEXT = "1e39";
constexpr std::string_view NEGATIVE_INFINITY_TEXT = "-1e39";
constexpr std::string_view NOT_A_NUMBER_TEXT = "nan";

// A positive finite value's decimal digits, at most nine, and the power of
// ten of the first.
struct Digits {
  char digits[10] = {};
  int count = 0;
  int exponent = 0;
};

bool reads_back(const Digits& digits, float value) {
  return nearest_binary32({digits.digits, static_cast<std::size_t>(digits.count)},
                          digits.exponent - digits.count + 1) == value;
}

// The value rounded to `count` significant digits, correctly: the C
// library's %e is exact.
Digits rounded(float value, int count) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*e", count - 1, static_cast<double>(value));
  Digits digits;
  for (const char* at = text; *at != 'e'; ++at) {
    if (*at != '.') {
      digits.digits[digits.count++] = *at;
    }
  }
  digits.exponent = std::atoi(std::strchr(text, 'e') + 1);
  return digits;
}

// The same count of digits one unit of the last above or below.
Digits stepped(Digits digits, int direction) {
  int at = digits.count - 1;
  for (; at >= 0 && digits.digits[at] == (direction > 0 ? '9' : '0'); --at) {
    digits.digits[at] = direction > 0 ? '0' : '9';
  }
  if (at >= 0) {
    digits.digits[at] = static_cast<char>(digits.digits[at] + direction);
  }
  if (at < 0 && direction > 0) {  // 9.99 up is 1.00 at the next power of ten
    digits.digits[0] = '1';
    ++digits.exponent;
  } else if (digits.digits[0] == '0') {  // 1.00 down is 9.99 at the one below
    std::copy(digits.digits + 1, digits.digits + digits.count, digits.digits);
    digits.digits[digits.count - 1] = '9';
    --digits.exponent;
  }
  return digits;
}

// The fewest digits that read back to the value, nearest it among as many:
// the value rounded to that many, or, where the binary32 values below a
// power of two lie closer together than those above it, one unit beside.
Digits shortest_digits(float value) {
  for (int count = 1;; ++count) {
    const Digits nearest = rounded(value, count);
    for (const Digits& digits : {nearest, stepped(nearest, +1), stepped(nearest, -1)}) {
      if (reads_back(digits, value)) {
        Digits trimmed = digits;
        while (trimmed.count > 1 && trimmed.digits[trimmed.count - 1] == '0') {
          --trimmed.count;
        }
        return trimmed;
      }
    }
  }
}

// The digits as printf's %f or %e would write them, whichever is shorter,
// %f on a tie: the form the standard library's shortest to_chars takes.
char* write_digits(float value, const Digits& digits, char* at) {
  const int count = digits.count;
  const int exponent = digits.exponent;
  // A binary32's exponent has two digits: from -45 to 38.
  const int scientific_length = (count == 1 ? 1 : count + 1) + 4;
  const int fixed_length = exponent >= count - 1 ? exponent + 1
                           : exponent < 0        ? 1 - exponent + count
                                                 : count + 1;
  if (fixed_length <= scientific_length) {
    if (exponent < 0) {
      *at++ = '0';
      *at++ = '.';
      at = std::fill_n(at, -exponent - 1, '0');
      return std::copy(digits.digits, digits.digits + count, at);
    }
    if (exponent >= count - 1) {
      // An integer, which the library writes exactly, every digit: below
      // 10^14 wherever %f is the shorter form.
      return std::to_chars(at, at + SHORTEST_TEXT_SIZE, static_cast<std::uint64_t>(value)).ptr;
    }
    for (int k = 0; k < count; ++k) {
      if (k == exponent + 1) {
        *at++ = '.';
      }
      *at++ = digits.digits[k];
    }
    return at;
  }
  *at++ = digits.digits[0];
  if (count > 1) {
    *at++ = '.';
    at = std::copy(digits.digits + 1, digits.digits + count, at);
  }
  *at++ = 'e';
  *at++ = exponent < 0 ? '-' : '+';
  *at++ = static_cast<char>('0' + std::abs(exponent) / 10);
  *at++ = static_cast<char>('0' + std::abs(exponent) % 10);
  return at;
}

}  // namespace

char* write_shortest_by_rounding(float value, char* at) {
  if (std::signbit(value)) {
    *at++ = '-';
  }
  if (value == 0.0F) {
    *at++ = '0';
    return at;
  }
  return write_digits(std::fabs(value), shortest_digits(std::fabs(value)), at);
}

char* write_value_text(float value, char* at, [[maybe_unused]] char* end) {
  std::string_view special;
  if (std::isinf(value)) {
    special = value > 0 ? POSITIVE_INFINITY_TEXT : NEGATIVE_INFINITY_TEXT;
  } else if (std::isnan(value)) {
    special = NOT_A_NUMBER_TEXT;
  } else {
#ifdef __cpp_lib_to_chars
    return std::to_chars(at, end, value).ptr;
#else
    return write_shortest_by_rounding(value, at);
#endif
  }
  return std::copy(special.begin(), special.end(), at);
}

std::string shortest_text(float value) {
  char text[SHORTEST_TEXT_SIZE];
  return std::string(text, write_value_text(value, text, text + sizeof text));
}
