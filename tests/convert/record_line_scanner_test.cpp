#include "convert/record_line_scanner.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "reference_scanner.hpp"
#include "test_support.hpp"

namespace {

using garvo_test::bits_of;

struct FieldCase {
  const char* name;
  std::string line;
  std::vector<float> expected;
};

const std::string THIRTEEN = "1 2 3 4 5 6 7 8 9 10 11 12 13";

const FieldCase FIELD_CASES[] = {
    {"single_spaces", THIRTEEN + "\n", {4, 5, 6, 7, 8, 9, 10, 11, 12, 13}},
    {"leading_and_repeated_spaces",
     "   1  2     3 4 5 6 7 8 9 10 11 12    13  \n",
     {4, 5, 6, 7, 8, 9, 10, 11, 12, 13}},
    {"fields_after_the_thirteenth_ignored", THIRTEEN + " 14 15\n", {4, 5, 6, 7, 8, 9, 10, 11, 12, 13}},
    {"three_fields_repeat_the_third", "1 2 7.5\n", {7.5, 7.5, 7.5, 7.5, 7.5, 7.5, 7.5, 7.5, 7.5, 7.5}},
    {"seven_fields_repeat_the_seventh", "1 2 3 4 5 6 7\n", {4, 5, 6, 7, 7, 7, 7, 7, 7, 7}},
    {"line_feed_alone", "\n", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {"empty_text", "", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {"word_in_fifth_field", "1 2 3 4 word 6 7 8 9 10 11 12 13", {4, 4, 6, 7, 8, 9, 10, 11, 12, 13}},
    {"word_in_fourth_field_repeats_third", "1 2 7.5 word 5", {7.5, 5, 5, 5, 5, 5, 5, 5, 5, 5}},
    {"lone_tab_field_reads_next_number_twice",
     "1 2 3 4 \t 5 6 7 8 9 10 11 12 13",
     {4, 5, 5, 6, 7, 8, 9, 10, 11, 12}},
    {"lone_carriage_return_field_like_tab",
     "1 2 3 4 \r 5 6 7 8 9 10 11 12 13",
     {4, 5, 5, 6, 7, 8, 9, 10, 11, 12}},
    {"thirteenth_white_space_field_reads_fourteenth",
     "1 2 3 4 5 6 7 8 9 10 11 12 \t 14",
     {4, 5, 6, 7, 8, 9, 10, 11, 12, 14}},
    {"tabs_do_not_separate_fields",
     "1\t2\t3\t4\t5\t6\t7\t8\t9\t10\t11\t12\t13",
     {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {"tab_after_space_starts_no_field",
     "1 2 3 \t4 5 6 7 8 9 10 11 12 13",
     {4, 5, 6, 7, 8, 9, 10, 11, 12, 13}},
    {"text_after_number_in_field_ignored",
     "1 2 3 4kg 5.5.5 6e 7x 8 9 10 11 12 13",
     {4, 5.5, 6, 7, 8, 9, 10, 11, 12, 13}},
    {"leading_fields_stand_in_only_where_needed",
     "-1 0x5 inf nan 1e39 -1e39 -0 x",
     {0, std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), -0.0F, -0.0F, -0.0F,
      -0.0F, -0.0F, -0.0F, -0.0F}},
};

void PrintTo(const FieldCase& test_case, std::ostream* out) { *out << test_case.name; }

class ScanRecordLine : public testing::TestWithParam<FieldCase> {};

TEST_P(ScanRecordLine, EmitsFieldsFourToThirteen) {
  const FieldCase& test_case = GetParam();
  const ValueRecord values = scan_record_line(test_case.line);
  const ValueRecord reference_values = reference::scan_record_line(test_case.line);
  ASSERT_EQ(test_case.expected.size(), values.size());
  for (std::size_t j = 0; j < values.size(); ++j) {
    EXPECT_EQ(bits_of(test_case.expected[j]), bits_of(values[j])) << "value " << j;
    EXPECT_EQ(bits_of(test_case.expected[j]), bits_of(reference_values[j])) << "reference value " << j;
  }
  // Nothing is kept from one call to the next.
  EXPECT_EQ(values, scan_record_line(test_case.line));
}

INSTANTIATE_TEST_SUITE_P(Fields, ScanRecordLine, testing::ValuesIn(FIELD_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

struct NumberCase {
  std::string text;
  std::optional<std::uint32_t> expected_bits;  // nothing: the parse fails
};

const std::string ZEROS_348(348, '0');

const NumberCase NUMBER_CASES[] = {
    // Plain numbers, signs and leading white space.
    {"1", 0x3F800000},
    {"-2.5", 0xC0200000},
    {"+3", 0x40400000},
    {" \t\n\v\f\r42", 0x42280000},
    {"0.1", 0x3DCCCCCD},
    {".5", 0x3F000000},
    {"5.", 0x40A00000},
    {"1.5E3", 0x44BB8000},
    {"15e-1", 0x3FC00000},
    // Correct rounding, ties to even.
    {"16777217", 0x4B800000},
    {"16777219", 0x4B800002},
    {"16777219.0000000000001", 0x4B800002},
    {"3.4028235e38", 0x7F7FFFFF},
    {"1.17549421e-38", 0x007FFFFF},
    // Around the limits of exact double arithmetic: 22 powers of ten, 53
    // bits, 19 mantissa digits.
    {"1e22", 0x64078678},
    {"1e23", 0x65A96816},
    {"1e-22", 0x1AF1C901},
    {"1e-23", 0x19416D9A},
    {"9007199254740993", 0x5A000000},
    {"12345678901234567890", 0x5F2B54AA},
    {"1234567890123456789012", 0x6285DA24},
    {"0.1000000000000000000000000001", 0x3DCCCCCD},
    // The nearest double is a binary32 midpoint that the decimal is not: a
    // second rounding through double would go the wrong way.
    {"0.00007542952880612574", 0x389E2FEB},
    {"11.54706621170044", 0x4138C0C9},
    {"340282356779733661637539395458142568447", 0x7F7FFFFF},
    // Overflow to infinity of the text's sign.
    {"340282356779733661637539395458142568448", 0x7F800000},
    {"1e39", 0x7F800000},
    {"-1e39", 0xFF800000},
    {"1e99999999999", 0x7F800000},
    {"100000000000000000000000000000000000000000", 0x7F800000},
    {"0.0000001e50", 0x7F800000},
    // Underflow to zero of the text's sign; subnormals.
    {"1e-50", 0x00000000},
    {"-1e-50", 0x80000000},
    {"1e-99999999999", 0x00000000},
    {"-1e-99999999999", 0x80000000},
    {"100000e-60", 0x00000000},
    {"7e-46", 0x00000000},
    {"7.1e-46", 0x00000001},
    {"1.4e-45", 0x00000001},
    {"1e-40", 0x000116C2},
    {"1.17549435e-38", 0x00800000},
    // Zeros.
    {"0", 0x00000000},
    {"-0", 0x80000000},
    {"-0.0e5", 0x80000000},
    {"0e99999999999", 0x00000000},
    // The length cap: 349 characters after the sign.
    {ZEROS_348 + "1", 0x3F800000},
    {"-" + ZEROS_348 + "1", 0xBF800000},
    {"0" + ZEROS_348 + "1", 0x00000000},
    {"0." + std::string(346, '0') + "1", 0x00000000},
    {"1" + std::string(347, '0') + "e1", 0x7F800000},
    {"1" + std::string(347, '0') + "e-360", 0x7F800000},
    {"1" + std::string(340, '0') + "e-360", 0x1E3CE508},
    // The example's shape, d.dddddddE+dd, taken whole at once, and its near
    // neighbours, which take the general way.
    {"8.4147098E-03", 0x3C09DDDA},
    {"-8.4147098E-03", 0xBC09DDDA},
    {"8.4147098e+02", 0x44525E25},
    {"8.4147098E-03x", 0x3C09DDDA},
    {"0.0000000E+00", 0x00000000},
    {"-0.0000000E+00", 0x80000000},
    {"1.4012985E-45", 0x00000001},
    {"3.4028235E+38", 0x7F7FFFFF},
    {"9.9999999E+38", 0x7F800000},
    {"8.4147098E+13", 0x5699100C},
    {"8.4147098E+002", 0x44525E25},
    {"8.4147098E-035", 0x06DFB38C},
    {"8.4147098E+0", 0x4106A2A7},
    {"8.414709E-03", 0x3C09DDD9},
    {"8.41470981E-03", 0x3C09DDDA},
    // A script's plain decimals, taken whole at once, and their neighbours.
    {"95.892426", 0x42BFC8EC},
    {"-95.892426", 0xC2BFC8EC},
    {"0.00841471", 0x3C09DDDA},
    {"12345678.5", 0x4B3C614E},
    {"123456789.5", 0x4CEB79A3},
    {"0.1234567890123456", 0x3DFCD6EA},
    {"0.12345678901234567", 0x3DFCD6EA},
    {"9007199.254740993", 0x4B09705F},
    {"0.0000000000000001", 0x24E69595},
    {"3504939.92682642955333", 0x4A55ECB0},
    {"1234567.123456789012", 0x4996B439},
    {"1.5e3", 0x44BB8000},
    {"1.5E", 0x3FC00000},
    {"2.5.5", 0x40200000},
    // What ends a number.
    {"0x1A", 0x00000000},
    {"1.#", 0x3F800000},
    {"1e", 0x3F800000},
    {"1e+", 0x3F800000},
    {"1E-x", 0x3F800000},
    {"1,5", 0x3F800000},
    {"2 3", 0x40000000},
    // No number.
    {"", std::nullopt},
    {" \t ", std::nullopt},
    {"inf", std::nullopt},
    {"nan", std::nullopt},
    {"-", std::nullopt},
    {"+", std::nullopt},
    {".", std::nullopt},
    {"-.e5", std::nullopt},
    {"e5", std::nullopt},
    {"+-1", std::nullopt},
    {"\xA0"
     "1",
     std::nullopt},
};

void PrintTo(const NumberCase& test_case, std::ostream* out) {
  *out << testing::PrintToString(test_case.text.substr(0, 40));
}

class ParseNumber : public testing::TestWithParam<NumberCase> {};

TEST_P(ParseNumber, GivesNearestBinary32) {
  const NumberCase& test_case = GetParam();
  const std::optional<float> value = parse_number(test_case.text);
  ASSERT_EQ(test_case.expected_bits.has_value(), value.has_value());
  if (value) {
    EXPECT_EQ(*test_case.expected_bits, bits_of(*value)) << std::hex << bits_of(*value);
  }
  bool reference_found = false;
  const float reference_value = reference::parse_number(test_case.text, reference_found);
  ASSERT_EQ(test_case.expected_bits.has_value(), reference_found);
  if (reference_found) {
    EXPECT_EQ(*test_case.expected_bits, bits_of(reference_value)) << std::hex << bits_of(reference_value);
  }
}

INSTANTIATE_TEST_SUITE_P(Numbers, ParseNumber, testing::ValuesIn(NUMBER_CASES));

// The number rules give the binary32 the standard library's correctly
// rounded conversion gives.
testing::AssertionResult gives_the_nearest_binary32(std::string_view text) {
  float expected = 0.0F;
  std::from_chars(text.data(), text.data() + text.size(), expected);
  const std::optional<float> parsed = parse_number(text);
  if (parsed && bits_of(expected) == bits_of(*parsed)) {
    return testing::AssertionSuccess();
  }
  return testing::AssertionFailure() << "\"" << text << "\" gives " << (parsed ? bits_of(*parsed) : 0U)
                                     << ", not " << bits_of(expected);
}

// The example's shape over the whole binary32 range, subnormals, zeros and
// both signs, against the standard library's correctly rounded conversion.
TEST(ParseNumber, ExampleShapeGivesTheNearestBinary32) {
  std::mt19937 random(20261214);
  for (int k = 0; k < 200'000; ++k) {
    const float value = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
    if (!std::isfinite(value)) {
      continue;
    }
    char text[32];
    const int length =
        std::snprintf(text, sizeof text, k % 2 == 0 ? "%.7E" : "%.7e", static_cast<double>(value));
    ASSERT_TRUE(gives_the_nearest_binary32(std::string_view(text, static_cast<std::size_t>(length))));
  }
}

// Decimals within a few units in the last place of a double of a point
// halfway between two binary32 values, with few enough digits and a small
// enough negative exponent for the one-operation way: the quickest product
// lands on either side of the halfway point, and only the exact quotient
// tells which binary32 is nearest.
TEST(ParseNumber, DecimalsNearAHalfwayPointGiveTheNearestBinary32) {
  std::mt19937 random(20261215);
  for (int round = 0; round < 100'000; ++round) {
    const float below =
        std::ldexp(static_cast<float>(0x800000 + random() % 0x800000), -24 - static_cast<int>(random() % 50));
    const double halfway =
        (static_cast<double>(below) + static_cast<double>(std::nextafter(below, 1.0F))) / 2;
    double near = halfway;
    for (int step = static_cast<int>(random() % 7); step > 3; --step) {
      near = std::nextafter(near, 1.0);
    }
    for (int step = static_cast<int>(random() % 7); step > 3; --step) {
      near = std::nextafter(near, 0.0);
    }
    char text[40];
    const int length = std::snprintf(text, sizeof text, "%.*e", 13 + static_cast<int>(random() % 3), near);
    ASSERT_TRUE(gives_the_nearest_binary32(std::string_view(text, static_cast<std::size_t>(length))));
  }
}

// Lines of the usual form are taken whole where they lie; the scanner must
// say where such a line ends, and give the values the general scanner gives
// it. Any departure from the form leaves the line to the general way.
struct UsualLineCase {
  const char* name;
  std::string text;   // the characters a read could store, and what follows them
  std::size_t taken;  // the line's length with its line feed, or 0
};

const std::string EXAMPLE_LINE =
    "    1   1   1 -1.8702849E+00 -1.3004307E+01  2.5043132E+02  2.3481895E+01 -1.3369152E+01  2.0028973E-02"
    "  1.0272014E-04  1.0964568E+02  1.6105544E+00  2.5736276E-03\n";
const std::string PLAIN_LINE =
    "  1   1   2 0.25953174 0.020561565 -191.19365 0.013751524 -256.05603 -0.13352305 20.61405 0.025304953"
    " 0.2413817 -0.014383758\n";
const std::string OTHER_SHAPES_LINE =
    "1 2 3 4 +5 -6 7e1 1e30 .5 5. 1.0000001E-45 " + std::string(40, '9') + " 1.00000005960464477539\n";
const std::string SEVEN_DIGIT_INDEX_LINE = "1 2 1234567 4 5 6 7 8 9 10 11 12 13\n";
const std::string NEXT_LINE = "  1   1   3 1 2 3 4 5 6 7 8 9 10\n";

const UsualLineCase USUAL_LINE_CASES[] = {
    {"example_shape", EXAMPLE_LINE + NEXT_LINE, EXAMPLE_LINE.size()},
    {"plain_decimals", PLAIN_LINE + NEXT_LINE, PLAIN_LINE.size()},
    {"other_shapes", OTHER_SHAPES_LINE + NEXT_LINE, OTHER_SHAPES_LINE.size()},
    {"nearly_last_in_the_block", PLAIN_LINE, PLAIN_LINE.size()},
    {"no_line_feed_in_the_text", EXAMPLE_LINE.substr(0, EXAMPLE_LINE.size() - 1), 0},
    {"number_cut_by_the_text_end", "1 2 3 4 5 6 7 8 9 10 11 12 1.2345678E+0", 0},
    {"space_before_the_line_feed", "1 2 3 4 5 6 7 8 9 10 11 12 13 \n" + NEXT_LINE, 0},
    {"carriage_return_before_the_line_feed", "1 2 3 4 5 6 7 8 9 10 11 12 13\r\n" + NEXT_LINE, 0},
    {"nine_values", "1 2 3 4 5 6 7 8 9 10 11 12\n" + NEXT_LINE, 0},
    {"eleven_values", "1 2 3 4 5 6 7 8 9 10 11 12 13 14\n" + NEXT_LINE, 0},
    {"zero_byte_in_a_separator", std::string("1 2 3 4 5 6 7 8\0 9 10 11 12 13\n", 31) + NEXT_LINE, 0},
    {"zero_byte_after_a_number", std::string("1 2 3 4 5.5\0 6 7 8 9 10 11 12 13\n", 33) + NEXT_LINE, 0},
    {"tab_separator", "1 2 3 4\t5 6 7 8 9 10 11 12 13\n" + NEXT_LINE, 0},
    {"index_field_not_digits", "1 2 x 4 5 6 7 8 9 10 11 12 13\n" + NEXT_LINE, 0},
    {"index_field_of_seven_digits", SEVEN_DIGIT_INDEX_LINE + NEXT_LINE, SEVEN_DIGIT_INDEX_LINE.size()},
    {"index_field_of_eight_digits", "1 2 12345678 4 5 6 7 8 9 10 11 12 13\n" + NEXT_LINE, 0},
    {"field_without_a_number", "1 2 3 4 5 x 7 8 9 10 11 12 13\n" + NEXT_LINE, 0},
    {"text_after_a_number", "1 2 3 4 5 6kg 7 8 9 10 11 12 13\n" + NEXT_LINE, 0},
    {"three_digit_exponent", "1 2 3 4 5 6 8.4147098E-035 8 9 10 11 12 13\n" + NEXT_LINE, 0},
    {"leading_line_feed", "\n" + EXAMPLE_LINE, 0},
};

void PrintTo(const UsualLineCase& test_case, std::ostream* out) { *out << test_case.name; }

class ScanUsualRecordLine : public testing::TestWithParam<UsualLineCase> {};

TEST_P(ScanUsualRecordLine, TakesTheLineWholeOrLeavesIt) {
  const UsualLineCase& test_case = GetParam();
  ValueRecord values;
  values.fill(-7.0F);
  const std::size_t taken = scan_usual_record_line(test_case.text, values);
  ASSERT_EQ(test_case.taken, taken);
  if (taken == 0) {
    // A line left to the general way leaves the record as it was.
    for (const float value : values) {
      EXPECT_EQ(-7.0F, value);
    }
    return;
  }
  const std::string_view line = std::string_view(test_case.text).substr(0, taken);
  EXPECT_EQ(line.find('\n'), taken - 1);
  const ValueRecord expected = reference::scan_record_line(line);
  for (std::size_t j = 0; j < values.size(); ++j) {
    EXPECT_EQ(bits_of(expected[j]), bits_of(values[j])) << "value " << j;
  }
  EXPECT_EQ(values, scan_record_line(line));
}

INSTANTIATE_TEST_SUITE_P(Lines, ScanUsualRecordLine, testing::ValuesIn(USUAL_LINE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// Plain decimals of every common length, and shortest texts, over the
// binary32 range, in usual lines and alone, against the standard library's
// correctly rounded conversion.
TEST(ScanUsualRecordLine, PlainDecimalsGiveTheNearestBinary32) {
  std::mt19937 random(20261215);
  std::uniform_real_distribution<double> exponent(-12.0, 9.0);
  for (int line_number = 0; line_number < 20'000; ++line_number) {
    std::string line = "  1   1   1";
    ValueRecord expected{};
    for (float& value : expected) {
      const double magnitude = std::pow(10.0, exponent(random)) * (random() % 2 == 0 ? 1 : -1);
      char text[64];
      const int precision = static_cast<int>(random() % 18);
      const int length =
          precision < 17
              ? std::snprintf(text, sizeof text, "%.*f", precision, magnitude)
              : static_cast<int>(std::to_chars(text, text + sizeof text, static_cast<float>(magnitude)).ptr -
                                 text);
      const std::string_view number(text, static_cast<std::size_t>(length));
      std::from_chars(number.data() + (number[0] == '-' ? 1 : 0), number.data() + number.size(), value);
      value = number[0] == '-' ? -value : value;
      const std::optional<float> parsed = parse_number(number);
      ASSERT_TRUE(parsed.has_value()) << number;
      ASSERT_EQ(bits_of(value), bits_of(*parsed)) << number;
      line += ' ';
      line += number;
    }
    line += '\n';
    ValueRecord values{};
    ASSERT_EQ(line.size(), scan_usual_record_line(line + NEXT_LINE, values)) << line;
    for (std::size_t j = 0; j < values.size(); ++j) {
      ASSERT_EQ(bits_of(expected[j]), bits_of(values[j])) << line << "value " << j;
    }
  }
}

// A pattern made from the index's text: its bytes and a space.
IndexFieldPattern pattern_of(const std::string& index) {
  IndexFieldPattern pattern{0, 0, static_cast<int>(index.size())};
  const std::string text = index + " ";
  for (std::size_t byte = 0; byte < text.size(); ++byte) {
    pattern.text |= std::uint64_t{static_cast<unsigned char>(text[byte])} << (8 * byte);
    pattern.mask |= std::uint64_t{0xFF} << (8 * byte);
  }
  return pattern;
}

// Index fields delimited by the patterns the caller expects give the line
// and values that counting their digits gives; the scan says whether every
// field held its pattern. A pattern that is the start of a longer field
// ("3" of "30") is not held.
TEST(UsualRecordLine, IndexFieldsHoldTheExpectedPatternsOrAreCounted) {
  const std::vector<std::string> indices = {"1", "3", "30", "33", "03", "1234567"};
  const std::string values = " -1.8702849E+00 2.5 3 4 5 6 7 8 9 10\n";
  for (const std::string& first : indices) {
    for (const std::string& second : indices) {
      for (const std::string& spaces : {std::string(" "), std::string("   ")}) {
        const std::string line = spaces + first + spaces + second + spaces + "3" + values;
        ValueRecord counted_values{};
        const std::size_t counted_length = scan_usual_record_line(line + NEXT_LINE, counted_values);
        ASSERT_EQ(line.size(), counted_length) << line;
        for (const std::string& expected_first : indices) {
          for (const std::string expected_last : {"3", "30"}) {
            SCOPED_TRACE(line + "expecting " + expected_first + " " + second + " " + expected_last);
            const IndexFieldPattern patterns[] = {pattern_of(expected_first), pattern_of(second),
                                                  pattern_of(expected_last)};
            ValueRecord taken{};
            bool as_expected = false;
            ASSERT_EQ(counted_length,
                      scan_usual_record_line(line + NEXT_LINE, taken,
                                             {&patterns[0], &patterns[1], &patterns[2]}, as_expected));
            EXPECT_EQ(first == expected_first && expected_last == "3", as_expected);
            for (std::size_t j = 0; j < taken.size(); ++j) {
              ASSERT_EQ(bits_of(counted_values[j]), bits_of(taken[j])) << "value " << j;
            }
          }
        }
      }
    }
  }
}

}  // namespace
