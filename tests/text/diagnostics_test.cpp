// How messages show a table's characters and count its columns: nothing
// invisible printed raw, look-alikes named, columns as editors count them.
#include "text/diagnostics.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Diagnostics, ShowsEveryCharacterReadably) {
  struct Case {
    std::string text;
    std::string shown;
  };
  const Case cases[] = {
      {"1.5 x", "\"1.5 x\""},
      {std::string("\t\r\n\0\"\\", 6), "\"\\t\\r\\n\\0\\\"\\\\\""},
      {"\x01\x1f\x7f", "\"\\x01\\x1F\\x7F\""},
      {"\xE2\x88\x92"
       "1.87",
       "\"<U+2212 MINUS SIGN>1.87\""},
      {"1\xC2\xA0"
       "2",
       "\"1<U+00A0 NO-BREAK SPACE>2\""},
      {"\xEF\xBB\xBF"
       "1",
       "\"<U+FEFF ZERO WIDTH NO-BREAK SPACE>1\""},
      {"\xEF\xBC\x93", "\"<U+FF13 FULLWIDTH DIGIT THREE>\""},
      {"Zo\xC3\xAB", "\"Zo<U+00EB>\""},
      {"\xF0\x9F\x98\x80", "\"<U+01F600>\""},
      // No character: a lone continuation byte, a cut sequence, an overlong
      // form and a surrogate are shown byte by byte.
      {"\x80", "\"\\x80\""},
      {"\xE2\x88", "\"\\xE2\\x88\""},
      {"\xC0\xAF", "\"\\xC0\\xAF\""},
      {"\xED\xA0\x80", "\"\\xED\\xA0\\x80\""},
  };
  for (const Case& test_case : cases) {
    EXPECT_EQ(test_case.shown, shown(test_case.text));
  }
}

TEST(Diagnostics, ShowsTheStartOfALongTextByCharacters) {
  EXPECT_EQ("\"12345678901234567890\"", shown_start("12345678901234567890"));
  EXPECT_EQ("\"12345678901234567890\"...", shown_start("123456789012345678901"));
  // The 20th character is a minus sign of three bytes: it is shown whole.
  EXPECT_EQ("\"1234567890123456789<U+2212 MINUS SIGN>\"...", shown_start("1234567890123456789\xE2\x88\x92"
                                                                         "5"));
}

TEST(Diagnostics, CountsColumnsByCharacter) {
  const std::string line =
      "  1 \xE2\x88\x92"
      "1.5 x";
  EXPECT_EQ(1, display_column(line, 0));
  EXPECT_EQ(5, display_column(line, 4));  // the minus sign
  EXPECT_EQ(6, display_column(line, 7));  // the digit after it
  EXPECT_EQ(10, display_column(line, 11));
}

TEST(Diagnostics, ShowsTheLineWithACaretUnderTheSpan) {
  EXPECT_EQ(" 200 |   1 7 3 8.41E-03\n     |   ^~~~~\n", source_lines(200, "  1 7 3 8.41E-03\n", 2, 5));
  // At the end of the line the caret stands after it; escapes widen the line.
  EXPECT_EQ(" 1 | a\\tb\n   |     ^\n", source_lines(1, "a\tb\n", 3, 1));
  // A span that ends inside a character marks all of it.
  EXPECT_EQ(" 1 | 1<U+00A0 NO-BREAK SPACE>2\n   |  ^~~~~~~~~~~~~~~~~~~~~~~\n", source_lines(1,
                                                                                            "1\xC2\xA0"
                                                                                            "2",
                                                                                            1, 1));
  // A long line is shown 40 characters either side of the place.
  const std::string line = std::string(100, 'a') + "X" + std::string(100, 'b');
  EXPECT_EQ(" 7 | ..." + std::string(40, 'a') + "X" + std::string(40, 'b') + "...\n   | " +
                std::string(43, ' ') + "^\n",
            source_lines(7, line, 100, 1));
  // A long span, such as the rest of a line of a million fields, is marked
  // over its first 40 characters.
  EXPECT_EQ(" 1 | ab" + std::string(40, 'x') + "...\n   |   ^" + std::string(39, '~') + "\n",
            source_lines(1, "ab" + std::string(100, 'x') + "cd", 2, 100));
  // Bytes that are no character count one each, as they are shown.
  std::string stray_bytes;
  for (int count = 0; count < 40; ++count) {
    stray_bytes += "\\x80";
  }
  EXPECT_EQ(" 1 | ..." + stray_bytes + "X\n   | " + std::string(3 + stray_bytes.size(), ' ') + "^\n",
            source_lines(1, std::string(100'000, '\x80') + "X", 100'000, 1));
}

TEST(Diagnostics, CountsInWords) {
  EXPECT_EQ("1 record line", counted(1, "record line", "record lines"));
  EXPECT_EQ("0 record lines", counted(0, "record line", "record lines"));
  EXPECT_EQ("2 record lines", counted(2, "record line", "record lines"));
}

}  // namespace
