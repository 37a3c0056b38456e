// garvo-check --fix: a table read as a person reads it, written anew so that
// the converter reads exactly those values.
#include "table/table_fix.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "convert/conversion.hpp"
#include "convert/record_line_scanner.hpp"
#include "convert/value_file.hpp"
#include "convert/value_text.hpp"
#include "problem_files.hpp"
#include "programs/check_command.hpp"
#include "test_support.hpp"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

using garvo_test::grid_line;
using garvo_test::read_file;
using garvo_test::TemporaryDirectory;
using garvo_test::write_file;

constexpr float INFINITY_VALUE = std::numeric_limits<float>::infinity();

struct ReadCase {
  const char* text;
  std::optional<float> value;
};

const ReadCase READ_CASES[] = {
    {"1.5", 1.5F},
    {"-0", -0.0F},
    {"+.5", 0.5F},
    {"5.", 5.0F},
    {"1.5D+03", 1500.0F},
    {"1.5d-1", 0.15F},
    {"2E2", 200.0F},
    {"5e", 5.0F},
    {"inf", INFINITY_VALUE},
    {"-Infinity", -INFINITY_VALUE},
    {"1e39", INFINITY_VALUE},
    {"1e-60", 0.0F},
    {"-1e-60", -0.0F},
    {"1e99999999999", INFINITY_VALUE},
    {"16777217", 16777216.0F},
    {"x", std::nullopt},
    {"nan", std::nullopt},
    {"1.5abc", std::nullopt},
    {"-", std::nullopt},
    {".", std::nullopt},
    {"0x1A", std::nullopt},
    {"1e5.5", std::nullopt},
    {"infinite", std::nullopt},
};

TEST(ReadAsWritten, ReadsNumbersAsAPersonDoes) {
  for (const ReadCase& read_case : READ_CASES) {
    const std::optional<float> value = read_as_written(read_case.text);
    ASSERT_EQ(read_case.value.has_value(), value.has_value()) << read_case.text;
    if (value) {
      EXPECT_EQ(std::bit_cast<std::uint32_t>(*read_case.value), std::bit_cast<std::uint32_t>(*value))
          << read_case.text;
    }
  }
}

TEST(ReadAsWritten, ReadsAllOfANumberLongerThanTheConverterDoes) {
  // 0.000...0001 with 400 zeros after the point, then 25: too small; and
  // a 1 followed by 400 digits of a long number is about 1.2e400, too large.
  EXPECT_EQ(0.0F, read_as_written("0." + std::string(400, '0') + "25"));
  const std::string long_one = "1." + std::string(400, '0') + "1";
  EXPECT_EQ(1.0F, read_as_written(long_one));
  EXPECT_EQ(INFINITY_VALUE, read_as_written("12" + std::string(400, '3')));
}

struct FixCase {
  const char* name;
  std::string table;
  std::string fixed;   // when it can be fixed
  std::string errors;  // when it cannot, with the table named "t"
};

const std::string NUMBERS = "1 2 3 4 5 6 7 8 9 10";

const FixCase FIX_CASES[] = {
    {"tabs_and_cr_lf", "1\t1\t1\t" + NUMBERS + "\r\n", "  1 1 1 " + NUMBERS + "\n", ""},
    {"commas_lone_cr_and_blank_lines", " \n1,1,1,1,2,3,4,5,6,7,8,9,10\r\t \r,1 1 2 " + NUMBERS + ",\n",
     "  1 1 1 " + NUMBERS + "\n  1 1 2 " + NUMBERS + "\n", ""},
    {"control_z_as_the_end_mark", "1 1 1 " + NUMBERS + "\n\x1a", "  1 1 1 " + NUMBERS + "\n", ""},
    {"texts_kept_or_given_as_their_value", "1 1 1 -8.4147098E-03 1.5D+00 inf -inf +2 .5 5. 1e 0.10 1e-60\n",
     "  1 1 1 -8.4147098E-03 1.5E+00 1e39 -1e39 +2 .5 5. 1e 0.10 1e-60\n", ""},
    // What spreadsheets, numpy, Fortran and word processors write, read as a
    // person reads it.
    {"byte_order_mark",
     "\xEF\xBB\xBF"
     "1 1 1 " +
         NUMBERS + "\n",
     "  1 1 1 " + NUMBERS + "\n", ""},
    {"no_break_space_and_unicode_minus_signs",
     "1\xC2\xA0"
     "1 1 \xE2\x88\x92"
     "1.5 \xE2\x80\x93"
     "2 3 4 5 6 7 8 9 10\n",
     "  1 1 1 -1.5 -2 3 4 5 6 7 8 9 10\n", ""},
    // numpy's, Fortran's and MATLAB's comments, with numbers in them.
    {"header_and_comment_lines_above_the_first_record",
     "# made by numpy 1.26\n ! run 2 of 3\n\t% 10 20 30\na,b,c,d,e,f,g,h,i,j,k,l,m\n1 1 1 " + NUMBERS + "\n",
     "  1 1 1 " + NUMBERS + "\n", ""},
    // A spreadsheet leaves a column's name empty where nobody typed one.
    {"header_with_an_empty_cell", "i,j,k,,T\n1 1 1 " + NUMBERS + "\n", "  1 1 1 " + NUMBERS + "\n", ""},
    {"header_or_comment_between_records_is_an_error",
     "1 1 1 " + NUMBERS + "\nvalues\n# part 2\n1 1 2 " + NUMBERS + "\n", "",
     "t:2:1: error: a header line (no field is a number) below the first record: --fix drops such lines only "
     "above the first record and after the last [text-line]\n"
     "t:3:1: error: a comment line below the first record: --fix drops such lines only above the first "
     "record "
     "and after the last [text-line]\n"},
    {"footer_after_the_last_record", "1 1 1 " + NUMBERS + "\nTotal: 1 record\n# end\n",
     "  1 1 1 " + NUMBERS + "\n", ""},
    {"quoted_fields", "\"1\",\"1\",\"1\",\"1\",\"2\",\"3\",\"4\",\"5\",\"6\",\"7\",\"8\",\"9\",\"10\"\r\n",
     "  1 1 1 " + NUMBERS + "\n", ""},
    {"semicolons_and_decimal_commas", "1;1;1;1,5;2,25;3;4;5;6;7;8;9;10\r\n",
     "  1 1 1 1.5 2.25 3 4 5 6 7 8 9 10\n", ""},
    // Three digits after the comma might be a thousands group, but where
    // semicolons part the fields the comma is the decimal mark.
    {"semicolons_and_a_decimal_comma_before_three_digits", "1;1;1;43,210;2;3;4;5;6;7;8;9;10\r\n",
     "  1 1 1 43.210 2 3 4 5 6 7 8 9 10\n", ""},
    {"empty_cell", "1,1,1,1,,3,4,5,6,7,8,9,10\n", "", "t:1:9: error: field 5 is empty [empty-field]\n"},
    {"fortran_digits_kept", "1 1 1 1.234567890123456D+00 -2d-3 3 4 5 6 7 8 9 10\n",
     "  1 1 1 1.234567890123456E+00 -2e-3 3 4 5 6 7 8 9 10\n", ""},
    {"number_longer_than_the_converter_reads", "1 1 1 0." + std::string(360, '0') + "1 2 3 4 5 6 7 8 9 10\n",
     "  1 1 1 0 2 3 4 5 6 7 8 9 10\n", ""},
    {"too_few_fields", "1 1 1 1 2 3\n", "",
     "t:1:1: error: 6 fields, not 13 (three index fields and ten values) [field-count]\n"},
    // A 14th column on every line is dropped; where a lone line's first
    // field may as well be a row label, the table reads two ways.
    {"column_after_the_13th", "1 1 1 " + NUMBERS + " ok\n1 1 2 " + NUMBERS + " flag\n",
     "  1 1 1 " + NUMBERS + "\n  1 1 2 " + NUMBERS + "\n", ""},
    {"one_line_of_14_fields_reads_two_ways", "1 1 1 " + NUMBERS + " 11\n", "",
     "t:1:7: error: the table reads two ways: as white-space-separated, 1 column after the 13th, decimal "
     "point '.' (field 4 \"1\" is 1), or as white-space-separated, row labels in column 1, decimal point "
     "'.' (it is 2) [ambiguous]\n"},
    {"a_line_of_too_many_fields", "1 1 1 " + NUMBERS + "\n1 1 2 " + NUMBERS + " 11\n1 1 3 " + NUMBERS + "\n",
     "", "t:2:28: error: 14 fields, not 13 (three index fields and ten values) [field-count]\n"},
    {"error_on_its_own_line_of_a_cr_lf_table", "1 1 1 " + NUMBERS + "\r\n1 1 2 x 2 3 4 5 6 7 8 9 10\r\n", "",
     "t:2:7: error: field 4 \"x\" is not a number [not-a-number]\n"},
    {"no_number", "1 1 1 1 x nan 1.5abc 5 6 7 8 9 10\n", "",
     "t:1:9: error: field 5 \"x\" is not a number [not-a-number]\n"
     "t:1:11: error: field 6 \"nan\" is not a number (NaN): a missing value, which the value file cannot "
     "hold [missing-value]\n"
     "t:1:15: error: field 7 \"1.5abc\" is not a number [not-a-number]\n"},
    {"zero_byte", std::string("1 1 1 1 2 3 4 5\0 6 7 8 9 10\n", 28), "",
     "t:1:16: error: zero byte [zero-byte]\n"},
    {"control_z_before_the_end", "1 1 1 " + NUMBERS + "\n\x1a" + "1 1 2 " + NUMBERS + "\n", "",
     "t:2:1: error: control-Z before the end of the file [control-z]\n"},
};

void PrintTo(const FixCase& fix_case, std::ostream* out) { *out << fix_case.name; }

class FixTable : public testing::TestWithParam<FixCase> {};

TEST_P(FixTable, WritesTheTableAsMeantOrSaysWhyNot) {
  const FixCase& fix_case = GetParam();
  const FixedTable fixed = fix_table_text(fix_case.table, "t", 0);
  EXPECT_EQ(fix_case.errors, fixed.errors);
  if (fix_case.errors.empty()) {
    EXPECT_EQ(fix_case.fixed, fixed.text);
    EXPECT_EQ(fixed.text, fix_table_text(fixed.text, "t", 0).text) << "fixing again changes it";
  }
}

INSTANTIATE_TEST_SUITE_P(Tables, FixTable, testing::ValuesIn(FIX_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// The summary says what was read as a person means it, by kind and count.
struct ChangesCase {
  std::string table;
  std::string changes;
};

const ChangesCase CHANGES_CASES[] = {
    {"\xEF\xBB\xBF# comment\n\"1\",1,1,\xE2\x88\x92"
     "1,2,3,4,5,6,7,8,9,1.5D+00\n1,\xC2\xA0"
     "1,2,1,2,3,4,5,6,7,8,9,10\n",
     "1 byte-order mark removed, 1 header or comment line dropped, 1 quoted field unquoted, 1 space outside "
     "ASCII made a space, 1 minus sign or dash outside ASCII made '-', 1 D exponent written as E, every "
     "digit kept"},
    {"1 1 1 " + NUMBERS + "\n", ""},
    // Each comma of a record line is counted; a header's comma is dropped with it.
    {"Zeit, s;Druck, bar\n1;1;1;1,5;2,25;3;4;5;6;7;8;9;10\n1;1;2;1;2;3;4;5;6;7;8;9;1,5\n",
     "1 header or comment line dropped, 3 decimal commas read as points"},
};

TEST(FixTable, SaysWhatItChanged) {
  for (const ChangesCase& changes_case : CHANGES_CASES) {
    const FixedTable fixed = fix_table_text(changes_case.table, "t", 0);
    EXPECT_EQ("", fixed.errors) << changes_case.table;
    EXPECT_EQ(changes_case.changes, changes_made(fixed)) << changes_case.table;
  }
}

// A fault on many lines is told once, at its first line, with how many
// lines have it; each other fault at its own place; the count of errors is
// of every line.
TEST(FixTable, AFaultOnManyLinesIsToldOnce) {
  std::string table;
  for (int line = 0; line < 3000; ++line) {
    table += line == 1500 ? "1 1 1 x 2 3 4 5 6 7 8 9 10\n" : "1 2 3 4 5 6 7 8 9 10 11 12\n";
  }
  const FixedTable fixed = fix_table_text(table, "t", 10);
  EXPECT_EQ(
      "t:1:1: error: 2,999 lines: 12 fields, not 13 (three index fields and ten values) [field-count]\n"
      "t:1501:7: error: field 4 \"x\" is not a number [not-a-number]\n",
      fixed.errors);
  EXPECT_EQ(3000, fixed.error_count);
}

// Past the limit errors are counted as warnings are; a text is shown with its
// invisible and non-ASCII characters named, and columns count characters.
TEST(FixTable, ErrorsPastTheLimitAreCountedAndTextsShownReadably) {
  const std::string fullwidth_e = "\xEF\xBC\xA5";
  const FixedTable fixed =
      fix_table_text("1 2 3\n4 5 6 7\n8 9 10 11 12\n" + fullwidth_e + " 1 1 " + NUMBERS + "\n", "t", 1);
  EXPECT_EQ(
      "t:1:1: error: 3 fields, not 13 (three index fields and ten values) [field-count]\n"
      "t:4:1: error: field 1 \"<U+FF25 FULLWIDTH LATIN CAPITAL LETTER E>\" is not a number [not-a-number]\n"
      "t: note: 2 more errors [field-count] not shown (--max-warnings changes how many are)\n",
      fixed.errors);
  EXPECT_EQ(4, fixed.error_count);
}

// A random table as people and programs write them: 13 fields a line,
// random separators (white space, and a comma or none), line ends,
// indentation and blank lines, and numbers of the shapes tables hold. Each
// field's value is what the product's number rules give for its text read
// alone (a D exponent read as an E).
struct RandomTable {
  std::string text;
  std::vector<std::array<float, VALUE_FIELD_COUNT>> values;
};

std::string random_number(std::mt19937& random) {
  std::uniform_int_distribution<int> shape(0, 4);
  std::uniform_real_distribution<double> magnitude(-6, 4);
  const double value = std::pow(10.0, magnitude(random)) * (random() % 2 ? -1 : 1);
  char text[128];
  switch (shape(random)) {
    case 0:
      std::snprintf(text, sizeof text, "%.7E", value);  // the example's
      break;
    case 1:
      std::snprintf(text, sizeof text, "%.*f", static_cast<int>(random() % 9), value);  // plain decimals
      break;
    case 2:
      std::snprintf(text, sizeof text, "%.7e", value);  // as a script prints
      break;
    case 3: {
      std::string digits = std::to_string(random() % 1000) + ".";
      for (int k = 0; k < 40; ++k) {
        digits += static_cast<char>('0' + random() % 10);  // a long digit string
      }
      return digits;
    }
    default:
      std::snprintf(text, sizeof text, "%.6fD%+03d", value / 100, static_cast<int>(random() % 5));  // Fortran
      break;
  }
  return text;
}

std::string random_run(std::mt19937& random, std::string_view characters, int longest) {
  std::string run;
  for (int count = 1 + static_cast<int>(random() % longest); count > 0; --count) {
    run += characters[random() % characters.size()];
  }
  return run;
}

float value_by_the_number_rules(std::string text) {
  for (char& c : text) {
    c = c == 'D' ? 'E' : c;
  }
  return parse_number(text).value();
}

RandomTable random_table(std::mt19937& random, int lines) {
  constexpr std::string_view LINE_ENDS[] = {"\n", "\r\n", "\r"};
  RandomTable table;
  for (int line = 0; line < lines; ++line) {
    if (random() % 8 == 0) {
      table.text += random_run(random, " \t", 3) + std::string(LINE_ENDS[random() % 3]);  // a blank line
    }
    const int indentation = static_cast<int>(random() % 3);
    table.text += indentation == 0 ? "" : random_run(random, " \t", indentation == 1 ? 1 : 8);
    std::array<float, VALUE_FIELD_COUNT> values{};
    for (int field = 0; field < LEADING_FIELD_COUNT + VALUE_FIELD_COUNT; ++field) {
      const std::string number = random_number(random);
      if (field >= LEADING_FIELD_COUNT) {
        values[field - LEADING_FIELD_COUNT] = value_by_the_number_rules(number);
      }
      // White space, with at most one comma: two would part an empty cell.
      const std::string separator = random_run(random, " \t", 3);
      table.text += (field == 0 ? "" : random() % 2 ? separator : separator + "," + separator) + number;
    }
    table.text += LINE_ENDS[random() % 3];
    table.values.push_back(values);
  }
  return table;
}

// The value file the converter makes of `table`, in process; empty when
// the run fails.
std::string converted(const std::string& table) {
  TemporaryDirectory directory;
  write_file(directory / "garvo_data.txt", table);
  std::string errors;
  if (convert_table(directory / "garvo_data.txt", directory / "garvo_data.dat", errors) != 0) {
    return {};
  }
  return read_file(directory / "garvo_data.dat");
}

TEST(FixProperty, ConvertingTheFixedTableGivesEachFieldsOwnValueAndFixingAgainChangesNothing) {
  constexpr int TABLES = 20;
  constexpr int LINES = 300;
  for (int seed = 0; seed < TABLES; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(static_cast<std::mt19937::result_type>(seed));
    const RandomTable table = random_table(random, LINES);
    const FixedTable fixed = fix_table_text(table.text, "t", 0);
    ASSERT_EQ("", fixed.errors) << fixed.description;
    EXPECT_EQ(fixed.text, fix_table_text(fixed.text, "t", 0).text);

    const std::string output = converted(fixed.text);
    ASSERT_EQ(VALUE_FILE_SIZE, output.size());
    for (int line = 0; line < LINES; ++line) {
      for (int value = 0; value < VALUE_FIELD_COUNT; ++value) {
        const float converted = read_value(output.data() + line * RECORD_SIZE + value * VALUE_SIZE);
        ASSERT_EQ(std::bit_cast<std::uint32_t>(table.values[line][value]),
                  std::bit_cast<std::uint32_t>(converted))
            << "line " << line + 1 << ", value " << value + 1;
      }
    }
  }
}

// Numbers the converter reads whole, but too many characters together for
// one read: the longest are given as their shortest text until the line fits,
// of equally long ones the first, as the first line of a table, where it has
// the least room. Each line is followed by one more, which a cut would shift.
struct LongLineCase {
  std::vector<std::size_t> lengths;    // of the 13 numbers
  std::vector<std::size_t> rewritten;  // the fields, from 1, given as their shortest text
};

std::vector<LongLineCase> long_line_cases() {
  constexpr std::size_t LONGEST_READ_WHOLE = LINE_BUFFER_SIZE - 2;  // characters before the line feed
  std::vector<LongLineCase> cases = {{std::vector<std::size_t>(13, 99), {1, 2, 3, 4}}};
  // Twelve numbers of 78 characters and one to make the fixed line, its two
  // leading spaces and twelve separators included, as long as `length`.
  for (std::size_t length = LONGEST_READ_WHOLE - 3; length <= LONGEST_READ_WHOLE + 3; ++length) {
    std::vector<std::size_t> lengths(12, 78);
    lengths.push_back(length - 2 - 12 - 12 * 78);
    cases.push_back(
        {lengths, length > LONGEST_READ_WHOLE ? std::vector<std::size_t>{1} : std::vector<std::size_t>{}});
  }
  return cases;
}

TEST(FixLongLine, IsShortenedUntilOneReadTakesItWhole) {
  for (const LongLineCase& long_line : long_line_cases()) {
    std::string table;
    std::vector<float> values;
    std::string fixed_first_line = "  ";
    for (std::size_t field = 0; field < long_line.lengths.size(); ++field) {
      const std::string number =
          "0." + std::string(long_line.lengths[field] - 2, static_cast<char>('1' + field % 9));
      table += (field == 0 ? "" : " ") + number;
      values.push_back(*read_as_written(number));
      const bool rewritten = std::find(long_line.rewritten.begin(), long_line.rewritten.end(), field + 1) !=
                             long_line.rewritten.end();
      fixed_first_line += (field == 0 ? "" : " ") + (rewritten ? shortest_text(values.back()) : number);
    }
    const std::string next_line = "1 1 2 " + NUMBERS + "\n";
    const FixedTable fixed = fix_table_text(table + "\n" + next_line, "t", 0);
    SCOPED_TRACE(std::to_string(fixed.text.find('\n')) + " characters before the first line feed");
    ASSERT_EQ("", fixed.errors);
    EXPECT_EQ(static_cast<long>(long_line.rewritten.size()), fixed.numbers_rewritten);
    EXPECT_EQ(fixed_first_line + "\n", fixed.text.substr(0, fixed.text.find('\n') + 1));
    EXPECT_TRUE(fixed.text.ends_with("\n  " + next_line));
    const std::string output = converted(fixed.text);
    ASSERT_EQ(VALUE_FILE_SIZE, output.size());
    for (int value = 0; value < VALUE_FIELD_COUNT; ++value) {
      EXPECT_EQ(std::bit_cast<std::uint32_t>(values[LEADING_FIELD_COUNT + value]),
                std::bit_cast<std::uint32_t>(read_value(output.data() + value * VALUE_SIZE)));
    }
    // The converter may read a line cut just before its line feed to the
    // same values; the check after the fix tells the cut all the same.
    TemporaryDirectory directory;
    write_file(directory / "t.txt", fixed.text);
    std::ostringstream report;
    check_table({directory / "t.txt", 0, false}, report, report);
    EXPECT_EQ(std::string::npos, report.str().find("[long-line]")) << report.str();
  }
}

// The table a spreadsheet writes: tab-separated, CR LF line ends.
TEST(FixTableFile, SpreadsheetTableIsReplacedAndThenChecksClean) {
  std::string spaced;
  std::string spreadsheet;
  for (int record = 0; record < RECORD_COUNT; ++record) {
    const GridPoint point = grid_point(record);
    const std::string indices =
        std::to_string(point.a) + " " + std::to_string(point.b) + " " + std::to_string(point.c);
    const std::string values = std::to_string(record % 97) + ".25 -3.5e-03 7 8 9 10 11 12 13 1.0E+02";
    spaced += "  " + indices + " " + values + "\n";
    std::string line = indices + " " + values + "\r\n";
    std::replace(line.begin(), line.end(), ' ', '\t');
    spreadsheet += line;
  }
  TemporaryDirectory directory;
  write_file(directory / "t.txt", spreadsheet);
  write_file(directory / "t.txt~", "an earlier backup");  // replaced
#ifndef _WIN32
  ASSERT_EQ(0, ::chmod((directory / "t.txt").c_str(), 0640));
#endif
  std::ostringstream report;
  std::ostringstream errors;
  // As the program runs it: fixed, then checked.
  const std::string path = (directory / "t.txt").string();
  const char* argv[] = {"garvo-check", "--fix", path.c_str()};
  EXPECT_EQ(0, run_check(3, argv, report, errors)) << report.str() << errors.str();
  EXPECT_EQ(spaced, read_file(directory / "t.txt"));
  EXPECT_NE(std::string::npos,
            report.str().find("33,792 record lines read, 0 records repeated at the end, 0 lines "
                              "not read; 0 warnings"))
      << report.str();
  // The table as it was stays beside it.
  EXPECT_EQ((std::vector<std::string>{"t.txt", "t.txt~"}), directory.entries());
  EXPECT_EQ(spreadsheet, read_file(directory / "t.txt~"));
#ifndef _WIN32
  struct stat status {};
  ASSERT_EQ(0, ::stat((directory / "t.txt").c_str(), &status));
  EXPECT_EQ(0640U, status.st_mode & 0777U);
#endif
}

// A table of a record more than the run reads, a line twice: written as it
// is, and the check tells of the record line twice and the line not read.
TEST(FixTableFile, LongTableIsWrittenAndThenTold) {
  std::string table;
  for (int record = 0; record < RECORD_COUNT; ++record) {
    const std::string line = grid_line(record, std::to_string(record) + ".5\t2 3 4 5 6 7 8 9 10");
    table.append(line).append(record == 100 ? line : "");
  }
  TemporaryDirectory directory;
  write_file(directory / "t.txt", table);
  std::ostringstream report;
  std::ostringstream errors;
  const std::string path = (directory / "t.txt").string();
  const char* argv[] = {"garvo-check", "--fix", "--no-backup", "--no-caret", path.c_str()};
  EXPECT_EQ(1, run_check(5, argv, report, errors)) << report.str() << errors.str();
  EXPECT_NE(std::string::npos, report.str().find("fixed: 33,792 record lines written")) << report.str();
  EXPECT_NE(std::string::npos,
            report.str().find("; the lines after the record that fills the grid copied as they are"))
      << report.str();
  EXPECT_NE(std::string::npos, report.str().find("appears twice [grid-index]")) << report.str();
  EXPECT_NE(std::string::npos, report.str().find("(1 line not read) [long-table]")) << report.str();
  const std::string fixed = read_file(directory / "t.txt");
  EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), std::count(fixed.begin(), fixed.end(), '\n'));
  EXPECT_TRUE(fixed.ends_with(table.substr(table.rfind('\n', table.size() - 2) + 1)));
}

// The last record's tail past the run's last read, on one line or two, as
// a line-length limit moves it: the record is joined, and the converter
// reads the grid's values from the fixed table; every other line is kept.
TEST(FixTable, JoinsTheLastRecordsTailPastTheLastRead) {
  const std::string last = garvo_test::numbered_line(RECORD_COUNT - 1);
  const std::string after_eight_fields =
      last.substr(0, last.find(" 3379106")) + "\n" + last.substr(last.find(" 3379106"));
  const std::string over_three_lines = last.substr(0, last.find(" 3379103")) + "\n" +
                                       last.substr(last.find(" 3379103"), 24) + "\n" +
                                       last.substr(last.find(" 3379103") + 24);
  const std::string all_but_the_last = garvo_test::numbered_lines(0, RECORD_COUNT - 1);
  for (const std::string& tail : {after_eight_fields, over_three_lines}) {
    SCOPED_TRACE(tail);
    const FixedTable fixed = fix_table_text(all_but_the_last + tail, "t", 0);
    EXPECT_EQ("", fixed.errors);
    EXPECT_EQ(1, fixed.records_joined);
    EXPECT_EQ(RECORD_COUNT - 1, fixed.lines_kept);
    EXPECT_TRUE(fixed.text == all_but_the_last + last) << fixed.text.substr(fixed.text.size() - 200);
  }
}

// Values beyond binary32 are the person's own: the fixed table's check says
// so once, not once for each.
TEST(FixTableFile, ValuesBeyondTheRangeAreToldOnce) {
  TemporaryDirectory directory;
  write_file(directory / "t.txt", "1 1 1 inf -inf 1e-60 4 5 6 7 8 9 10\n1 1 2 1e39 2 3 4 5 6 7 8 9 10\n");
  std::ostringstream report;
  std::ostringstream errors;
  const std::string path = (directory / "t.txt").string();
  const char* argv[] = {"garvo-check", "--no-caret", "--fix", path.c_str()};
  EXPECT_EQ(1, run_check(4, argv, report, errors)) << errors.str();
  EXPECT_NE(std::string::npos,
            report.str().find(": warning: 4 values of the table lie beyond the binary32 range, as "
                              "the table had them: each becomes infinity or 0 [out-of-range]\n"))
      << report.str();
  EXPECT_NE(std::string::npos, report.str().find("2 warnings: 1 out-of-range, 1 short-table"))
      << report.str();
}

// A table the converter reads as written but for one line: --fix writes
// that line anew and keeps every other byte, the person's alignment and line
// ends with them.
TEST(FixTableFile, LinesReadAsMeantKeepTheirBytes) {
  std::string table;
  for (int record = 0; record < RECORD_COUNT; ++record) {
    const GridPoint point = grid_point(record);
    char line[160];
    std::snprintf(line, sizeof line, "    %d   %d   %d  %.7E -1.5E+00  3.25  4 5 6 7 8 9 10%s", point.a,
                  point.b, point.c, record * 0.125, record % 3 == 0 ? "\r\n" : "\n");
    table += line;
  }
  constexpr int CHANGED = 100;  // from 0
  const std::size_t start = [&] {
    std::size_t at = 0;
    for (int line = 0; line < CHANGED; ++line) {
      at = table.find('\n', at) + 1;
    }
    return at;
  }();
  const std::size_t end = table.find('\n', start) + 1;
  const std::string line = table.substr(start, end - start);
  // Each a way of writing one line that the converter reads otherwise, and
  // its second value as the fix writes it.
  const std::pair<std::string, std::string> changed_lines[] = {
      {std::string(line).replace(line.find("-1.5E+00"), 1, "\xE2\x88\x92"), "-1.5E+00"},
      {std::string(line).replace(line.find("-1.5E+00"), 8, "-15D-01"), "-15E-01"},
      {std::string(line).replace(line.find("  3.25  "), 8, "\t3.25\t"), "-1.5E+00"},
  };
  for (const auto& [changed, second_value] : changed_lines) {
    const std::string unfixed = table.substr(0, start) + changed + table.substr(end);
    TemporaryDirectory directory;
    write_file(directory / "t.txt", unfixed);
    const std::string path = (directory / "t.txt").string();
    const char* argv[] = {"garvo-check", "--fix", "--no-backup", path.c_str()};
    std::ostringstream report;
    std::ostringstream errors;
    EXPECT_EQ(0, run_check(4, argv, report, errors)) << report.str() << errors.str();
    EXPECT_NE(std::string::npos,
              report.str().find("fixed: 33,792 record lines written (33,791 of them as they were)"))
        << report.str();
    const std::string fixed = read_file(directory / "t.txt");
    ASSERT_TRUE(fixed.starts_with(table.substr(0, start)));
    ASSERT_TRUE(fixed.ends_with(table.substr(end)));
    const std::string written = fixed.substr(start, fixed.size() - start - (table.size() - end));
    // The line as the fix writes a record: two spaces, single spaces between
    // the numbers, each as written.
    const GridPoint point = grid_point(CHANGED);
    char expected[160];
    std::snprintf(expected, sizeof expected, "  %d %d %d %.7E %s 3.25 4 5 6 7 8 9 10\n", point.a, point.b,
                  point.c, CHANGED * 0.125, second_value.c_str());
    EXPECT_EQ(expected, written) << changed;
  }
}

// Files that hold no record, handed over by mistake: the fix refuses before
// anything is written, naming what the file is, and leaves it byte for byte
// with no backup beside it, whether or not a backup is asked for.
struct NoRecordCase {
  const char* name;
  std::string bytes;
  std::string what;  // as the refusal names the file
};

void PrintTo(const NoRecordCase& test_case, std::ostream* out) { *out << test_case.name; }

const NoRecordCase NO_RECORD_CASES[] = {
    {"empty", "", "empty"},
    {"text", "hello\nworld\n", "text of 2 lines"},
    {"header_alone", "a b c d e f g h i j k l m\n", "text of 1 line"},
    {"html_page", "\n  <!DOCTYPE html>\n<html><body><p>run 7</p></body></html>\n", "an HTML page"},
    {"html_after_a_byte_order_mark", "\xEF\xBB\xBF<HTML>\n</HTML>\n", "an HTML page"},
    {"xml", "<?xml version=\"1.0\"?>\n<run/>\n", "an XML file"},
    {"json", "{\"run\": \"seven\"}\n", "JSON"},
    {"json_list", "[\"a\", \"b\"]", "JSON"},
};

class FixNoRecord : public testing::TestWithParam<NoRecordCase> {};

TEST_P(FixNoRecord, IsRefusedAndTheFileLeftAsItWas) {
  const NoRecordCase& test_case = GetParam();
  for (const bool backup : {true, false}) {
    TemporaryDirectory directory;
    write_file(directory / "t.txt", test_case.bytes);
    const std::string path = (directory / "t.txt").string();
    std::vector<const char*> argv = {"garvo-check", "--fix", path.c_str()};
    if (!backup) {
      argv.insert(argv.begin() + 2, "--no-backup");
    }
    std::ostringstream report;
    std::ostringstream errors;
    EXPECT_EQ(2, run_check(static_cast<int>(argv.size()), argv.data(), report, errors)) << report.str();
    EXPECT_EQ(test_case.bytes, read_file(directory / "t.txt"));
    EXPECT_EQ(std::vector<std::string>{"t.txt"}, directory.entries());
    EXPECT_NE(std::string::npos, errors.str().find(": no data to convert: the file is " + test_case.what))
        << errors.str();
    EXPECT_EQ(std::string::npos, report.str().find("fixed:")) << report.str();
  }
}

INSTANTIATE_TEST_SUITE_P(Files, FixNoRecord, testing::ValuesIn(NO_RECORD_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// Drawn files of no record, and a table with one fault on every line: a
// fix refused leaves the file byte for byte with no backup, and says why
// in a report of a few lines whatever the file's length.
class DrawnProblemFiles : public testing::TestWithParam<int> {};

TEST_P(DrawnProblemFiles, AreRefusedUnchangedInAShortReport) {
  std::mt19937 random(static_cast<std::mt19937::result_type>(GetParam()));
  const garvo_test::Choose choose = [&random](std::uint32_t below) {
    return static_cast<std::uint32_t>(random() % below);
  };
  const bool no_record = GetParam() % 2 == 0;
  const std::string bytes =
      no_record ? garvo_test::no_record_file(choose)
                : garvo_test::fault_on_every_line(garvo_test::numbered_lines(0, 2000), choose);
  TemporaryDirectory directory;
  write_file(directory / "t.txt", bytes);
  const std::string path = (directory / "t.txt").string();
  const char* argv[] = {"garvo-check", "--fix", "--max-warnings", "3", path.c_str()};
  std::ostringstream report;
  std::ostringstream errors;
  const int status = run_check(5, argv, report, errors);
  SCOPED_TRACE(bytes.substr(0, 300));
  if (no_record) {
    EXPECT_EQ(2, status) << report.str() << errors.str();
    EXPECT_NE(std::string::npos, errors.str().find(": no data to convert: the file is ")) << errors.str();
  }
  if (status == 2) {
    EXPECT_EQ(bytes, read_file(directory / "t.txt"));
    EXPECT_EQ(std::vector<std::string>{"t.txt"}, directory.entries());
  }
  const char* check_argv[] = {"garvo-check", "--max-warnings", "3", path.c_str()};
  std::ostringstream check_report;
  run_check(4, check_argv, check_report, errors);
  for (const std::string& said : {report.str() + errors.str(), check_report.str()}) {
    EXPECT_LT(std::count(said.begin(), said.end(), '\n'), 80) << said;
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, DrawnProblemFiles, testing::Range(0, 40));

// A table the converter reads as written has nothing to fix: it is left
// byte for byte, its own alignment kept, with no backup.
TEST(FixTableFile, TableWithNothingToFixIsLeftAsItWas) {
  std::string table;
  for (int record = 0; record < RECORD_COUNT; ++record) {
    const GridPoint point = grid_point(record);
    char line[128];
    std::snprintf(line, sizeof line, "  %3d %3d %3d  %.7E  1.0 2.0 3.0 4.0 5.0 6.0 7.0 8.0 9.0\n", point.a,
                  point.b, point.c, record * 0.25);
    table += line;
  }
  TemporaryDirectory directory;
  write_file(directory / "t.txt", table);
  const std::string path = (directory / "t.txt").string();
  const char* argv[] = {"garvo-check", "--fix", path.c_str()};
  std::ostringstream report;
  std::ostringstream errors;
  EXPECT_EQ(0, run_check(3, argv, report, errors)) << report.str() << errors.str();
  EXPECT_EQ(table, read_file(directory / "t.txt"));
  EXPECT_EQ(std::vector<std::string>{"t.txt"}, directory.entries());
  EXPECT_NE(std::string::npos, report.str().find(": nothing to fix: ")) << report.str();
  EXPECT_NE(std::string::npos, report.str().find("; 0 warnings\n")) << report.str();
}

TEST(FixTableFile, TableWithErrorsIsLeftAsItWas) {
  TemporaryDirectory directory;
  const std::string table = "1\t1\t1\t1 2 3 4 5 6 7 8 9 10\r\n1 1 2 x\r\n";
  write_file(directory / "t.txt", table);
  std::ostringstream report;
  std::ostringstream errors;
  FixedResult fixed;
  EXPECT_EQ(2, fix_table({directory / "t.txt"}, report, errors, fixed));
  EXPECT_EQ(table, read_file(directory / "t.txt"));
  EXPECT_NE(std::string::npos, report.str().find("1 error: the table is not fixed, and left as it was"));
  EXPECT_EQ(std::vector<std::string>{"t.txt"}, directory.entries());
}

}  // namespace
