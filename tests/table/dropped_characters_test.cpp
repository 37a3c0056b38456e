// The characters the converter drops from a line's start matter only where
// the line read with them gives other values: the check's verdict on
// generated lines and lost characters, against the line read again whole.
#include "table/dropped_characters.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <string>

#include "convert/record_line_scanner.hpp"

namespace {

bool values_differ(const ValueRecord& a, const ValueRecord& b) {
  for (std::size_t k = 0; k < a.size(); ++k) {
    if (std::bit_cast<std::uint32_t>(a[k]) != std::bit_cast<std::uint32_t>(b[k])) {
      return true;
    }
  }
  return false;
}

// Text of the characters numbers and fields are made of, few fields on a
// line, so that values fall back to the index fields' numbers often.
std::string drawn_text(std::mt19937& random, std::size_t most) {
  static constexpr char CHARACTERS[] = "0123456789.-+eE  \tx,";
  std::string text;
  const std::size_t length = random() % (most + 1);
  for (std::size_t k = 0; k < length; ++k) {
    text += CHARACTERS[random() % (sizeof CHARACTERS - 1)];
  }
  return text;
}

TEST(DroppedCharacters, MatterExactlyWhereTheLineReadWithThemGivesOtherValues) {
  std::mt19937 random(20270101);
  int told = 0;
  for (int round = 0; round < 200'000; ++round) {
    std::string lost = drawn_text(random, 2);
    lost.resize(2, '7');
    if (lost[0] == ' ' || lost[0] == '\t') {
      lost[0] = '1';  // dropped characters of white space alone lose nothing
    }
    const std::string line = drawn_text(random, 24) + "\n";
    DroppedCharacterCheck check;
    ASSERT_FALSE(check.dropped(lost, {1, 1}, false, true));
    RecordLineReport fields;
    const ValueRecord as_read = scan_record_line(line, fields);
    const bool differs = values_differ(scan_record_line(lost + line), as_read);
    const bool warned = check.line_start(line, fields, as_read).has_value();
    ASSERT_EQ(differs, warned) << '"' << lost << "\" before \"" << line << '"';
    told += warned ? 1 : 0;
  }
  EXPECT_GT(told, 1000);  // the drawn lines show both verdicts
}

}  // namespace
