// The exact conversion of any decimal to binary32 against the host's
// correctly rounded floating-point from_chars, on generated decimals that
// stand where rounding is hardest: the midpoints between neighbouring
// binary32 values and the numbers just beside them, written out in full,
// the edges of the subnormal and the overflow range, long digit strings and
// exponents far outside the range.
#include "convert/decimal_rounding.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "convert/value_text.hpp"

namespace {

// The host's reading of "DIGITSeEXPONENT": infinity where it overflows,
// zero where it underflows.
float host_reading(const std::string& digits, long exponent) {
  std::string text = digits;
  text += 'e';
  text += std::to_string(exponent);
  float value = 0.0F;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  EXPECT_EQ(end, text.data() + text.size()) << text;
  if (error == std::errc::result_out_of_range) {
    // The host tells which way it went out of range by the first digit's place.
    const double rough = std::strtod(text.c_str(), nullptr);
    return rough > 1.0 ? std::bit_cast<float>(std::uint32_t{0x7F800000}) : 0.0F;
  }
  return value;
}

void expect_as_host(const std::string& digits, long exponent) {
  const float ours = nearest_binary32(digits, exponent);
  const float host = host_reading(digits, exponent);
  ASSERT_EQ(std::bit_cast<std::uint32_t>(ours), std::bit_cast<std::uint32_t>(host))
      << digits << "e" << exponent << ": " << ours << " where the host reads " << host;
}

// The exact decimal digits of (2 x significand + 1) x 2^(power - 1), a
// midpoint, and where its point stands, by long multiplication in base 10:
// every power of two has a finite decimal expansion.
struct ExactDecimal {
  std::string digits;  // most significant first, no point
  long exponent = 0;   // the value is digits x 10^exponent
};

ExactDecimal exact_midpoint(std::uint32_t bits) {
  const std::uint32_t biased = bits >> 23;
  const std::uint64_t significand = biased == 0 ? (bits & 0x7FFFFF) : ((bits & 0x7FFFFF) | 0x800000);
  long power = biased == 0 ? -150 : static_cast<long>(biased) - 151;  // of the midpoint's 2 x significand + 1
  std::string little_endian_digits;  // of the integer, least significant first
  for (std::uint64_t rest = 2 * significand + 1; rest != 0; rest /= 10) {
    little_endian_digits += static_cast<char>('0' + rest % 10);
  }
  long exponent = 0;
  const auto multiply = [&](int factor) {
    int carry = 0;
    for (char& digit : little_endian_digits) {
      const int product = (digit - '0') * factor + carry;
      digit = static_cast<char>('0' + product % 10);
      carry = product / 10;
    }
    for (; carry != 0; carry /= 10) {
      little_endian_digits += static_cast<char>('0' + carry % 10);
    }
  };
  for (; power > 0; --power) {
    multiply(2);
  }
  for (; power < 0; ++power) {  // x 2^-1 is x 5 x 10^-1
    multiply(5);
    --exponent;
  }
  return {std::string(little_endian_digits.rbegin(), little_endian_digits.rend()), exponent};
}

// The decimal one unit of its last digit above or below.
std::string nudged(std::string digits, int direction) {
  for (std::size_t at = digits.size(); at-- > 0;) {
    if (direction > 0 && digits[at] != '9') {
      ++digits[at];
      return digits;
    }
    if (direction < 0 && digits[at] != '0') {
      --digits[at];
      return digits;
    }
    digits[at] = direction > 0 ? '0' : '9';
  }
  if (direction > 0) {
    digits.insert(digits.begin(), '1');
  }
  return digits;
}

// Binary32 bit patterns where the tests look: the subnormals' edges, the
// normals' first, the powers of two, the largest finite, and random ones.
std::vector<std::uint32_t> bit_patterns_to_try() {
  std::vector<std::uint32_t> patterns = {0,          1,          2,          3,          0x7FFFFE,
                                         0x7FFFFF,   0x800000,   0x800001,   0x3F800000, 0x3F7FFFFF,
                                         0x4B000000, 0x4B7FFFFF, 0x7F7FFFFE, 0x7F7FFFFF};
  std::mt19937 random(2027);
  std::uniform_int_distribution<std::uint32_t> any_finite(0, 0x7F7FFFFF);
  for (int i = 0; i < 3000; ++i) {
    patterns.push_back(any_finite(random));
  }
  return patterns;
}

TEST(DecimalRounding, MidpointsAndTheirNeighboursInFull) {
  for (const std::uint32_t bits : bit_patterns_to_try()) {
    const ExactDecimal midpoint = exact_midpoint(bits);
    SCOPED_TRACE(bits);
    expect_as_host(midpoint.digits, midpoint.exponent);
    expect_as_host(nudged(midpoint.digits, +1), midpoint.exponent);
    expect_as_host(nudged(midpoint.digits, -1), midpoint.exponent);
    // A midpoint with zeros and then a 1 far after it lies just above it.
    expect_as_host(midpoint.digits + std::string(500, '0') + "1", midpoint.exponent - 501);
    expect_as_host(midpoint.digits + std::string(500, '0'), midpoint.exponent - 500);
    // The same digits with a point among them.
    const std::size_t point = midpoint.digits.size() / 2;
    const std::string pointed = midpoint.digits.substr(0, point) + "." + midpoint.digits.substr(point);
    expect_as_host(pointed, midpoint.exponent + static_cast<long>(midpoint.digits.size() - point));
  }
}

TEST(DecimalRounding, RandomDigitStringsAndExponents) {
  std::mt19937 random(38);
  std::uniform_int_distribution<int> digit(0, 9);
  std::uniform_int_distribution<int> length(1, 60);
  std::uniform_int_distribution<long> exponent(-110, 70);
  std::uniform_int_distribution<int> zeros(0, 3);
  for (int i = 0; i < 200000; ++i) {
    const int leading_zeros = zeros(random);
    const int count = leading_zeros + length(random);
    const int point = i % 3 == 0 ? count / 3 : -1;  // a point before that digit, in a third of them
    std::string digits;
    for (int n = 0; n < count; ++n) {
      if (n == point) {
        digits += '.';
      }
      digits += n < leading_zeros ? '0' : static_cast<char>('0' + digit(random));
    }
    expect_as_host(digits, exponent(random));
  }
}

TEST(DecimalRounding, EdgesOfTheRange) {
  struct Case {
    std::string digits;
    long exponent;
  };
  const Case cases[] = {
      {"0", 0},
      {"0000.000", 99999},
      {".0", -5},
      {"1", 1'000'000},
      {"1", -1'000'000},
      {"0.000000001", 48},
      {"340282346638528859811704183484516925440", 0},  // the largest finite binary32
      {"340282356779733661637539395458142568447", 0},  // just below its rounding edge
      {"340282356779733661637539395458142568448", 0},  // the edge: the tie rounds to infinity
      {"3.4028235677973366e38", 0},
      {"3.4028236", 38},
      {"1", 39},
      {"9999999999", 29},
      {"1."
       "40129846432481707092372958328991613128026194187651577175706828388979108268586060148663818836212158203"
       "125",
       -45},  // the least subnormal, exactly
      {"7.006492321624085354618647916449580656401309709382578858785341419448955413429303e-46", 0},
      {"7."
       "00649232162408535461864791644958065640130970938257885878534141944895541342930300743319094181060791015"
       "625",
       -46},  // half the least subnormal: the tie rounds to zero
      {"7."
       "00649232162408535461864791644958065640130970938257885878534141944895541342930300743319094181060791015"
       "626",
       -46},
      {"1.1754942106924410754870294448492873488270524287458933338571745305715888704756189042655023e-38", 0},
      {"1.17549435082228750796873653722224568e-38", 0},  // the least normal
      {"1", -46},
      {"9", -47},
      {std::string(5000, '9'), -4960},
      {std::string(5000, '1'), -5040},
      {std::string(4000, '0').insert(0, "1"), -3962},
      {std::string(3000, '0').insert(0, "0.").append("1"), 2970},
  };
  for (const Case& c : cases) {
    std::string digits = c.digits;
    long exponent = c.exponent;
    if (const std::size_t e = digits.find('e'); e != std::string::npos) {
      exponent += std::stol(digits.substr(e + 1));
      digits.resize(e);
    }
    expect_as_host(digits, exponent);
  }
}

}  // namespace

namespace {

// The shortest text found by rounding, for hosts whose library has no
// floating-point to_chars, against the host's to_chars: every power of two,
// their neighbours (where the binary32 values below lie closer than those
// above), the subnormals' edges, and random bit patterns.
TEST(ShortestText, ByRoundingAsTheHostWritesIt) {
  std::vector<std::uint32_t> patterns = {0, 1, 2, 0x7FFFFF, 0x800000, 0x7F7FFFFF, 0x80000000, 0x80000001};
  for (std::uint32_t exponent = 0; exponent < 255; ++exponent) {
    for (const std::uint32_t fraction : {0U, 1U, 0x7FFFFFU}) {
      patterns.push_back(exponent << 23 | fraction);
      patterns.push_back((exponent << 23 | fraction) - 1);
    }
  }
  std::mt19937 random(37);
  std::uniform_int_distribution<std::uint32_t> any_finite(0, 0x7F7FFFFF);
  for (int i = 0; i < 300000; ++i) {
    patterns.push_back(any_finite(random) | (i % 2 == 0 ? 0x80000000 : 0));
  }
  for (const std::uint32_t bits : patterns) {
    const float value = std::bit_cast<float>(bits);
    if (!std::isfinite(value)) {
      continue;
    }
    char host[SHORTEST_TEXT_SIZE];
    char ours[SHORTEST_TEXT_SIZE];
    const std::string_view host_text(
        host, static_cast<std::size_t>(std::to_chars(host, host + sizeof host, value).ptr - host));
    const std::string_view our_text(ours,
                                    static_cast<std::size_t>(write_shortest_by_rounding(value, ours) - ours));
    ASSERT_EQ(our_text, host_text) << "bits " << bits;
  }
}

}  // namespace
