// The checker: each kind of fault in a small table gives exactly its
// diagnostics, in file order; a clean table gives none.
#include "table/table_check.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "convert/conversion.hpp"
#include "programs/check_command.hpp"
#include "test_support.hpp"

namespace {

using garvo_test::numbered_line;
using garvo_test::numbered_lines;
using garvo_test::TemporaryDirectory;
using garvo_test::write_file;

struct CheckResult {
  int status;
  std::vector<std::string> warnings;  // without the table's name
  std::string summary;
  std::string errors;
};

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) {
    lines.push_back(line);
  }
  return lines;
}

// The fixtures of the other kinds count no grid, so the grid check is off
// unless a test asks for it.
CheckResult check(const std::string& table, std::size_t max_warnings = DEFAULT_MAX_WARNINGS,
                  bool grid_check = false) {
  TemporaryDirectory directory;
  write_file(directory / "t.txt", table);
  std::ostringstream report;
  std::ostringstream errors;
  const std::string name = (directory / "t.txt").string();
  CheckResult result{
      check_table({directory / "t.txt", max_warnings, grid_check}, report, errors), {}, {}, errors.str()};
  for (std::string line : lines_of(report.str())) {
    if (line.rfind(name + ":", 0) == 0) {
      line.erase(0, name.size() + 1);
      if (line.starts_with(" ")) {
        line.erase(0, 1);
      }
    }
    if (line.find(": warning: ") != std::string::npos || line.find(": note: ") != std::string::npos ||
        line.find("note: ") == 0) {
      result.warnings.push_back(line);
    } else {
      result.summary = line;
    }
  }
  return result;
}

// Every fixture but the one about it is short, so the warning that the
// table ends early is left out of their expectations.
std::vector<std::string> without_short_table(std::vector<std::string> warnings) {
  std::erase_if(warnings, [](const std::string& line) { return line.ends_with("[short-table]"); });
  return warnings;
}

const std::string LINE = numbered_line(0);  // "  0 0 0 1 2 ... 10\n"

std::string padded(std::string text, std::size_t length) {
  text.resize(length, ' ');
  return text;
}

// numbered_line(k) with spaces before its line feed, `length` characters
// in all: a read takes its numbers, the next its spaces.
std::string long_numbered_line(int k, std::size_t length = 1100) {
  const std::string line = numbered_line(k);
  return padded(line.substr(0, line.size() - 1), length) + "\n";
}

// Lines k k k whose ten values are 1 to 10 for even k, 11 to 20 for odd k:
// each record's values are those of the records two before and two after.
// With a `length`, spaces before its line feed make it that long. Built by
// appends: g++ 12 warns falsely of a literal followed by a string.
std::string alternating_line(int k, std::size_t length = 0) {
  std::string line;
  line.append("  ").append(std::to_string(k)).append(" ").append(std::to_string(k));
  line.append(" ").append(std::to_string(k));
  for (int value = 1; value <= VALUE_FIELD_COUNT; ++value) {
    line.append(" ").append(std::to_string(value + (k % 2) * VALUE_FIELD_COUNT));
  }
  return (length > 0 ? padded(line, length) : line) + "\n";
}

struct CheckCase {
  const char* name;
  std::string table;
  std::vector<std::string> warnings;
};

// How a warning names a text line between records as the cause of what it
// tells.
#define HEADER_BELOW_RECORDS                                                                            \
  "a header line (no field is a number) below the first record: --fix drops such lines only above the " \
  "first record and after the last; as the converter reads it, "

const CheckCase CHECK_CASES[] = {
    {"dropped_characters_not_white_space",
     LINE + "12 1 1 3 4 5 6 7 8 9 10 11 12 13\n",
     {"2:1: warning: 14 fields, not 13 (three index fields and ten values); as the converter reads it, the "
      "line's first two characters are dropped, and they are not white space: \"12\" is lost "
      "[dropped-characters]"}},
    // The next line, read from its second character, gives the same values:
    // nothing to tell.
    {"empty_line_before_an_indented_line", LINE + "\n" + LINE, {}},
    {"line_of_one_space", LINE + " \n" + LINE, {}},
    // numpy.savetxt's default: the dropped "1." change an index field only.
    {"dropped_characters_of_an_index_field",
     LINE + "1.000000000000000000e+00 1.000000000000000000e+00 2.000000000000000000e+00 "
            "4.000000000000000000e+00 5.000000000000000000e+00 6.000000000000000000e+00 "
            "7.000000000000000000e+00 8.000000000000000000e+00 9.000000000000000000e+00 "
            "1.000000000000000000e+01 1.100000000000000000e+01 1.200000000000000000e+01 "
            "1.300000000000000000e+01\n",
     {}},
    {"blank_lines_past_the_last_record", numbered_lines(0, RECORD_COUNT) + "\n\n \n", {}},
    {"empty_line_before_a_line_that_loses_its_first_character",
     LINE + "\nx 0 0 0 1 2 3 4 5 6 7 8 9 10\n",
     {"2:1: warning: line 3: 14 fields, not 13 (three index fields and ten values); as the converter reads "
      "it, empty line: it gives no record, and line 3 is read from its second character, losing \"x\" "
      "[short-line]"}},
    {"line_of_one_character",
     LINE + "q\n" + LINE,
     {"2:1: warning: " HEADER_BELOW_RECORDS "line of one character \"q\": it gives no record, and line 3 is "
      "read from its first character [short-line]"}},
    {"line_cut_into_records",
     LINE + "  " + padded("1 1 1 4 5 6 7 8 9 10 11 12 13", 1023) + "ab" + "1 1 1 4 5 6 7 8 9 10 11 12 13\n",
     {"2:1026: warning: 26 fields, not 13 (three index fields and ten values); as the converter reads it, "
      "line longer than 1,023 characters: record 2 (1,1,2) holds its first 1,023, the rest is read as "
      "further records [long-line]",
      "2:1026: warning: the characters \"ab\" between the records of a cut line are lost [long-line]"}},
    {"missing_fields",
     LINE + "  1 1 1 4 5 6\n",
     {"2:14: warning: only 6 of 13 fields: values 4 to 10 of record 2 (1,1,2) are 6, the value of field 6 "
      "(column "
      "13) [missing-fields]"}},
    {"line_feed_alone_gives_no_field",
     LINE + "ab\n" + LINE,
     {"2:3: warning: " HEADER_BELOW_RECORDS "only 0 of 13 fields: values 1 to 10 of record 2 (1,1,2) are 1, "
      "the value of a line before any field gives a number [missing-fields]"}},
    {"field_without_a_number",
     LINE + "  1 1 1 4 x 6 7 8 9 10 11 12 13\n",
     {"2:11: warning: field 5 \"x\" gives no number: value 2 of record 2 (1,1,2) is 4, the value of field 4 "
      "(column 9) [no-number]"}},
    {"word_in_the_first_value_field_takes_a_leading_field",
     LINE + "  1 1 7.5 x 5 6 7 8 9 10 11 12 13\n",
     {"2:11: warning: field 4 \"x\" gives no number: value 1 of record 2 (1,1,2) is 7.5, the value of field "
      "3 "
      "(column 7) [no-number]"}},
    {"text_after_a_number",
     LINE + "  1 1 1 4 5abc 6 7 8 9 10 11 12 13\n",
     {"2:12: warning: field 5 \"5abc\" is not a number; as the converter reads it, text after the number is "
      "ignored: \"abc\" [text-after-number]"}},
    {"exponent_as_a_power_of_ten",
     LINE + "  1 1 1 4 5\xC3\x97"
            "10^1 6 7 8 9 10 11 12 13\n",
     {"2:12: warning: text after the number is ignored: \"<U+00D7>10^1\"; the converter reads no exponent "
      "written as a power of ten (garvo-check --fix writes it with an E) [text-after-number]"}},
    // A missing value as a program writes it: what it is, then what the
    // converter makes of it, in one warning.
    {"not_a_number_as_msvc_writes_it",
     LINE + "  1 1 1 4 5 6 7 8 1.#QNAN0E+000 10 11 12 13\n",
     {"2:21: warning: field 9 \"1.#QNAN0E+000\" is not a number (NaN): a missing value, which the value file "
      "cannot hold; as the converter reads it, text after the number is ignored: \"#QNAN0E+000\" "
      "[text-after-number]"}},
    {"spreadsheet_error_cell",
     LINE + "  1 1 1 4 5 6 7 8 #N/A 10 11 12 13\n",
     {"2:19: warning: field 9 \"#N/A\" is a spreadsheet's error cell: a missing value, which the value file "
      "cannot hold; as the converter reads it, field 9 \"#N/A\" gives no number: value 6 of record 2 (1,1,2) "
      "is 8, the value of field 8 (column 17) [no-number]"}},
    {"field_of_white_space_alone",
     LINE + "  1 1 1 4 \t 5 6 7 8 9 10 11 12 13\n",
     {"2:11: warning: field 5 is white space alone: it reads the number 5 of the next field, which is then "
      "read "
      "again, and every later value moves one place on [white-space-field]",
      "2:32: warning: fields after the 13th are ignored: \"13\\n\" [extra-fields]"}},
    // Characters outside ASCII are named, and columns count characters.
    {"unicode_minus_sign",
     LINE + "  1 1 2 \xE2\x88\x92"
            "1.5 6x 7 8 9 10 11 12 13 14\n",
     {"2:9: warning: field 4 \"<U+2212 MINUS SIGN>1.5\" gives no number: value 1 of record 2 (1,1,2) is 2, "
      "the value of field 3 (column 7); it is not the minus sign the converter reads (garvo-check --fix "
      "writes -) "
      "[no-number]",
      "2:15: warning: field 5 \"6x\" is not a number; as the converter reads it, text after the number is "
      "ignored: \"x\" [text-after-number]"}},
    {"no_break_space_between_fields",
     LINE + "  1 1 2 4\xC2\xA0"
            "5 6 7 8 9 10 11 12 13\n",
     {"2:10: warning: text after the number is ignored: \"<U+00A0 NO-BREAK SPACE>5\"; it is not the space "
      "that parts fields (garvo-check --fix makes it a space) [text-after-number]",
      "2:32: warning: only 12 of 13 fields: value 10 of record 2 (1,1,2) is 13, the value of field 12 "
      "(column "
      "30) [missing-fields]"}},
    {"fortran_d_exponent",
     LINE + "  1 1 2 4.5D-01 5 6 7 8 9 10 11 12 13\n",
     {"2:12: warning: text after the number is ignored: \"D-01\"; the converter reads no D exponent "
      "(garvo-check --fix writes it as E, every digit kept) [text-after-number]"}},
    // The causes people can act on, named.
    {"byte_order_mark",
     "\xEF\xBB\xBF" + LINE,
     {"1:1: warning: the table starts with a UTF-8 byte-order mark (U+FEFF), which the converter reads as "
      "text, not white space (garvo-check --fix removes it) [byte-order-mark]",
      "1:28: warning: fields after the 13th are ignored: \"10\\n\" [extra-fields]"}},
    {"comment_and_header_lines",
     "  # comment\n" + LINE + "  a b c d e f g h i j k l m\n",
     {"1:3: warning: a comment line, read as record 1 (1,1,1) (garvo-check --fix drops comment and header "
      "lines above the first record) [text-line]",
      "3:3: warning: a header line: no field is a number, read as record 3 (1,1,3) (delete it, or move it "
      "above the first record, where garvo-check --fix drops it) [text-line]"}},
    // Each cause where the table is read otherwise is the whole table's
    // reading, decided by all its lines.
    {"quoted_field_and_decimal_comma",
     LINE + "  1 1 2 \"4\" 5,5 6 7 8 9 10 11 12 13\n",
     {"2:9: warning: field 4 \"\\\"4\\\"\" gives no number: value 1 of record 2 (1,1,2) is 2, the value of "
      "field 3 (column 7); the converter reads no quotes (garvo-check --fix unquotes fields) [no-number]",
      "2:14: warning: text after the number is ignored: \",5\"; the table is read as quoted, decimal comma "
      "',', "
      "not as the converter reads it (garvo-check --fix rewrites it as the converter reads it) "
      "[text-after-number]"}},
    {"comma_separated_line",
     LINE + "1,1,2,4,5,6,7,8,9,10,11,12,13\n",
     {"2:4: warning: text after the number is ignored: \",2,4,5,6,7,8,9,10,11\"...; the table is read as "
      "white "
      "space and commas between fields, not as the converter reads it (garvo-check --fix rewrites it as the "
      "converter reads it) [text-after-number]",
      "2:30: warning: only 1 of 13 fields: values 1 to 10 of record 2 (1,1,2) are 1, the value of field 1 "
      "(column 3); the table is read as white space and commas between fields, not as the converter reads it "
      "(garvo-check --fix rewrites it as the converter reads it) [missing-fields]"}},
    // One line parted by semicolons in a table parted by white space: the
    // table is not read so.
    {"semicolons_and_decimal_commas",
     LINE + "1;1;2;4,5;5;6;7;8;9;10;11;12;13\n",
     {"2:4: warning: 1 field, not 13 (three index fields and ten values); as the converter reads it, text "
      "after "
      "the number is ignored: \";2;4,5;5;6;7;8;9;10;\"... [text-after-number]",
      "2:32: warning: only 1 of 13 fields: values 1 to 10 of record 2 (1,1,2) are 1, the value of field 1 "
      "(column 3) [missing-fields]"}},
    // Every field quoted: the line is one field, and no number.
    {"quoted_comma_separated_line",
     LINE + "\"1\",\"1\",\"2\",\"4\",\"5\",\"6\",\"7\",\"8\",\"9\",\"10\",\"11\",\"12\",\"13\"\n",
     {"2:56: warning: only 1 of 13 fields: values 1 to 10 of record 2 (1,1,2) are 1, the value of a line "
      "before any field gives a number; the table is read as white space and commas between fields, quoted, "
      "not as the converter reads it (garvo-check --fix rewrites it as the converter reads it) "
      "[missing-fields]"}},
    // A spreadsheet's data line is no header, though the letters of its
    // exponents and the separators leave the converter no number in it.
    {"quoted_comma_separated_line_with_exponents",
     LINE + "\"1\",\"1\",\"2\",\"4E+00\",\"5\",\"6\",\"7\",\"8\",\"9\",\"10\",\"11\",\"12\",\"13\"\n",
     {"2:60: warning: only 1 of 13 fields: values 1 to 10 of record 2 (1,1,2) are 1, the value of a line "
      "before any field gives a number; the table is read as white space and commas between fields, quoted, "
      "not as the converter reads it (garvo-check --fix rewrites it as the converter reads it) "
      "[missing-fields]"}},
    {"comma_separated_line_cut_before_its_first_comma",
     LINE + ",1,1,2,4E+00,5,6,7,8,9,10,11,12,13\n",
     {"2:35: warning: only 1 of 13 fields: values 1 to 10 of record 2 (1,1,2) are 1, the value of a line "
      "before any field gives a number; the table is read as white space and commas between fields, not as "
      "the converter reads it (garvo-check --fix rewrites it as the converter reads it) "
      "[missing-fields]"}},
    // Too few fields however they are parted: no cause is told.
    {"decimal_commas_and_too_few_fields",
     LINE + "  1 1 2 4,5 6,5\n",
     {"2:10: warning: 5 fields, not 13 (three index fields and ten values); as the converter reads it, text "
      "after the number is ignored: \",5\" [text-after-number]",
      "2:14: warning: text after the number is ignored: \",5\" [text-after-number]",
      "2:16: warning: only 5 of 13 fields: values 3 to 10 of record 2 (1,1,2) are 6, the value of field 5 "
      "(column 13) [missing-fields]"}},
    {"tab_between_fields",
     LINE + "  1 1 1 4\t5 6 7 8 9 10 11 12 13 14\n",
     {"2:10: warning: 14 fields, not 13 (three index fields and ten values); as the converter reads it, only "
      "spaces separate fields: \"\\t5\" after the number is part of its field, and ignored "
      "[white-space-separator]"}},
    {"fields_after_the_thirteenth",
     LINE + "  1 1 1 4 5 6 7 8 9 10 11 12 13 14 15\n",
     {"2:33: warning: fields after the 13th are ignored: \"14 15\\n\" [extra-fields]"}},
    {"number_cut_at_349_characters",
     LINE + "  1 1 1 " + std::string(349, '0') + "1 5 6 7 8 9 10 11 12 13\n",
     {"2:358: warning: number cut after 349 characters: the rest of the field is ignored [number-cut]"}},
    {"numbers_beyond_the_range",
     LINE + "  1 1 1 1e39 -1e39 1e-60 -0.0 0e5 6 7 8 9 10\n",
     {"2:9: warning: number \"1e39\" is beyond the binary32 range: it becomes infinity [out-of-range]",
      "2:14: warning: number \"-1e39\" is beyond the binary32 range: it becomes -infinity [out-of-range]",
      "2:20: warning: number \"1e-60\" is below the binary32 range: it becomes 0 [out-of-range]"}},
    {"zero_byte",
     LINE + std::string("  1 1 1 4 5\0 6 7 8 9 10 11 12 13\n", 33),
     {"2:12: warning: zero byte: the rest of the line is ignored [zero-byte]",
      "2:12: warning: only 5 of 13 fields: values 3 to 10 of record 2 (1,1,2) are 5, the value of field 5 "
      "(column "
      "11) [missing-fields]"}},
    // The carriage return parts two fields as white space does: the values
    // are the table's.
    {"lone_carriage_return",
     LINE + "  1 1 1 4 5\r 6 7 8 9 10 11 12 13\r\n",
     {"note: the converter reads the table otherwise in 1 place [carriage-return], but writes the values the "
      "table gives there"}},
    // Nothing can follow a control-Z: these two are full tables already.
    {"control_z_before_the_end",
     numbered_lines(0, RECORD_COUNT) + "\x1Amore\n",
     {"33793:1: warning: a control-Z ends the table here: the 5 bytes after it are ignored [control-z]"}},
    // A read more for each long line: the records after the third hold the
    // values of the lines three records before them.
    {"three_long_lines_shift_the_records_by_three",
     numbered_lines(0, 3) + long_numbered_line(3) + long_numbered_line(4) + long_numbered_line(5) +
         numbered_lines(6, 4),
     {"4:1026: warning: 3 lines: the characters \"  \" between the records of a cut line are lost "
      "[long-line]",
      "4:1101: warning: only 0 of 13 fields: values 1 to 10 of record 5 (1,1,5) are 1, the value of a line "
      "before any field gives a number [missing-fields]",
      "5:1026: warning: line longer than 1,023 characters: record 6 (1,1,6) holds its first 1,023, the rest "
      "is read as further records [long-line]",
      "5:1101: warning: only 0 of 13 fields: values 1 to 10 of record 7 (1,1,7) are 1, the value of a line "
      "before any field gives a number [missing-fields]",
      "6:1026: warning: line longer than 1,023 characters: record 8 (1,1,8) holds its first 1,023, the rest "
      "is read as further records [long-line]",
      "6:1101: warning: only 0 of 13 fields: values 1 to 10 of record 9 (1,1,9) are 1, the value of a line "
      "before any field gives a number [missing-fields]",
      "7:3: warning: record 10 (1,1,10) holds the values of line 7, the table's record 7 in order, and so do "
      "the next 33,782 records: a shift of 3 records [shifted-records]",
      "note: the converter reads the table otherwise in 1 place [long-line], but writes the values the table "
      "gives there"}},
    // The records after the long line hold the values of the line before
    // theirs, which are also those of the line after it: of two shifts as
    // far, the one back, which a read more makes, is told.
    {"long_line_among_alternating_values",
     [] {
       std::string table;
       for (int k = 0; k < 12; ++k) {
         table += alternating_line(k, k == 2 ? 1100 : 0);
       }
       return table;
     }(),
     {"3:1026: warning: the characters \"  \" between the records of a cut line are lost [long-line]",
      "3:1101: warning: only 0 of 13 fields: values 1 to 10 of record 4 (1,1,4) are 1, the value of a line "
      "before any field gives a number [missing-fields]",
      "4:3: warning: record 5 (1,1,5) holds the values of line 4, the table's record 4 in order, and so do "
      "the next 33,787 records: a shift of one record [shifted-records]",
      "note: the converter reads the table otherwise in 1 place [long-line], but writes the values the table "
      "gives there"}},
    {"control_z_last_in_the_file", numbered_lines(0, RECORD_COUNT) + "\x1A", {}},
    {"carriage_return_line_feed_line_ends", numbered_lines(0, 3, "\r\n"), {}},
};

void PrintTo(const CheckCase& test_case, std::ostream* out) { *out << test_case.name; }

class CheckTable : public testing::TestWithParam<CheckCase> {};

// The fixture followed by clean record lines up to the run's full count, so
// that no warning about the table's length stands in for the fixture's own.
std::string full_length(const std::string& fixture) {
  std::string count = check(fixture).summary;  // "33,792 record lines read, ..."
  count.erase(std::remove(count.begin(), count.end(), ','), count.end());
  const int read = std::stoi(count);
  return fixture + numbered_lines(read, RECORD_COUNT - read);
}

TEST_P(CheckTable, GivesExactlyTheseWarnings) {
  const CheckCase& test_case = GetParam();
  const CheckResult result = check(full_length(test_case.table));
  EXPECT_EQ(test_case.warnings, result.warnings);
  // Notes alone leave the status 0.
  const bool warned =
      std::any_of(test_case.warnings.begin(), test_case.warnings.end(),
                  [](const std::string& line) { return line.find(": warning: ") != std::string::npos; });
  EXPECT_EQ(warned ? 1 : 0, result.status) << result.summary;
  EXPECT_EQ("", result.errors);
}

INSTANTIATE_TEST_SUITE_P(Faults, CheckTable, testing::ValuesIn(CHECK_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CheckTable, FullCleanTableGivesNothingToReport) {
  const CheckResult result = check(numbered_lines(0, RECORD_COUNT));
  EXPECT_EQ(0, result.status);
  EXPECT_TRUE(result.warnings.empty());
  EXPECT_EQ("33,792 record lines read, 0 records repeated at the end, 0 lines not read; 0 warnings",
            result.summary);
}

// Each warning is followed by its line, escaped, and a caret under the span
// at fault, as compilers show them; --no-caret leaves them out.
TEST(CheckTable, ShowsTheLineUnderEachWarning) {
  TemporaryDirectory directory;
  write_file(directory / "t.txt", LINE +
                                      "  1 1 2 \xE2\x88\x92"
                                      "1.5 6\t7 8 9 10 11 12 13 14 15\n");
  for (const bool show_source : {true, false}) {
    std::ostringstream report;
    std::ostringstream errors;
    CheckOptions options{directory / "t.txt", DEFAULT_MAX_WARNINGS, false};
    options.show_source = show_source;
    check_table(options, report, errors);
    const std::string name = (directory / "t.txt").string();
    const std::string first_warning =
        name +
        ":2:9: warning: field 4 \"<U+2212 MINUS SIGN>1.5\" gives no number: value 1 of record 2 (1,1,2) is "
        "2, the value of field 3 (column 7); it is not the minus sign the converter reads (garvo-check --fix "
        "writes -) [no-number]\n";
    const std::string shown_line = " 2 |   1 1 2 <U+2212 MINUS SIGN>1.5 6\\t7 8 9 10 11 12 13 14 15\n";
    // After the lines that say how the table was read.
    const std::string report_text = report.str();
    EXPECT_TRUE(report_text.starts_with(name + ": read as: "));
    EXPECT_TRUE(
        report_text.substr(std::min(report_text.find(name + ":2:9:"), report_text.size()))
            .starts_with(
                first_warning + (show_source ? shown_line + "   |         ^~~~~~~~~~~~~~~~~~~~~~\n" : "") +
                name +
                ":2:15: warning: 14 fields, not 13 (three index fields and ten values); as the "
                "converter reads it, only spaces separate fields: \"\\t7\" after the number is part of "
                "its field, and ignored [white-space-separator]\n" +
                (show_source ? shown_line + "   |                                 ^~~\n" : "")))
        << report.str();
  }
}

// numpy.savetxt's default, "%.18e" with no indent: the dropped characters
// change only the first index field as read, and every value comes out as
// written, so the table checks clean, grid included.
TEST(CheckTable, NumpyDefaultTableChecksClean) {
  std::string table;
  char number[40];
  for (int record = 0; record < RECORD_COUNT; ++record) {
    const GridPoint point = grid_point(record);
    const double fields[] = {
        double(point.a), double(point.b), double(point.c), record * 0.25, -1.5e-3, 2, 3, 4, 5, 6, 7, 8, 9};
    for (std::size_t k = 0; k < std::size(fields); ++k) {
      std::snprintf(number, sizeof number, "%.18e", fields[k]);
      table += number;
      table += k + 1 < std::size(fields) ? ' ' : '\n';
    }
  }
  const CheckResult result = check(table, DEFAULT_MAX_WARNINGS, true);
  EXPECT_EQ(std::vector<std::string>{}, result.warnings);
  EXPECT_EQ(0, result.status) << result.summary;
}

TEST(CheckTable, OneRecordLineIsCountedInTheSingular) {
  EXPECT_EQ(
      "1 record line read, 33,791 records repeated at the end, 0 lines not read; 1 warning: 1 short-table",
      check(numbered_lines(0, 1)).summary);
}

TEST(CheckTable, ShortTableTellsWhichRecordsRepeat) {
  const CheckResult result = check(numbered_lines(0, 5));
  EXPECT_EQ(1, result.status);
  EXPECT_EQ(
      std::vector<std::string>{"6:1: warning: the table ends after 5 record lines: records 6 to 33792 repeat "
                               "record 5 (1,1,5) from line 5 [short-table]"},
      result.warnings);
  EXPECT_EQ(
      "5 record lines read, 33,787 records repeated at the end, 0 lines not read; 1 warning: 1 short-table",
      result.summary);
}

TEST(CheckTable, LongTableTellsTheFirstLineNotRead) {
  const CheckResult result = check(numbered_lines(0, RECORD_COUNT + 7));
  EXPECT_EQ(1, result.status);
  EXPECT_EQ(
      std::vector<std::string>{
          "33793:3: warning: lines from here on are not read: the run stops after 33,792 "
          "line reads (7 lines not read) [long-table]"},
      result.warnings);
  EXPECT_EQ(
      "33,792 record lines read, 0 records repeated at the end, 7 lines not read; 1 warning: 1 long-table",
      result.summary);
}

// A second table after the first, as a rerun appends one, is named where it
// starts, whether its lines begin with the two characters the converter
// drops or not; lines that do not name 1 1 1 are not called one.
TEST(CheckTable, LongTableNamesASecondTable) {
  std::string indented;
  std::string unindented;
  for (int record = 0; record < 3; ++record) {
    indented += garvo_test::grid_line(record);
    // Values that do not go on the index fields: read from the third
    // character, "1 1 1 5 6" names (1,1,5).
    const std::string line = garvo_test::grid_line(record, "5 6 7 8 9 10 11 12 13 14");
    unindented += line.substr(line.find_first_not_of(' '));
  }
  const struct {
    const char* name;
    std::string rest;
    const char* told;  // the warning, from its place
  } cases[] = {
      {"indented", indented,
       "33793:3: warning: lines from here on are not read: the run stops after 33,792 line reads "
       "(3 lines not read); a second table starts on line 33793, whose index fields name 1 1 1 [long-table]"},
      {"unindented", unindented,
       "33793:3: warning: lines from here on are not read: the run stops after 33,792 line reads "
       "(3 lines not read); a second table starts on line 33793, whose index fields name 1 1 1 [long-table]"},
      // The characters dropped after the last read take the blank line.
      {"after_a_blank_line", "\n" + indented,
       "33794:2: warning: lines from here on are not read: the run stops after 33,792 line reads "
       "(3 lines not read); a second table starts on line 33794, whose index fields name 1 1 1 [long-table]"},
      {"other_lines", numbered_lines(5, 3),
       "33793:3: warning: lines from here on are not read: the run stops after 33,792 line reads "
       "(3 lines not read) [long-table]"},
  };
  for (const auto& test_case : cases) {
    SCOPED_TRACE(test_case.name);
    const CheckResult result = check(numbered_lines(0, RECORD_COUNT) + test_case.rest);
    EXPECT_EQ(std::vector<std::string>{test_case.told}, result.warnings);
  }
}

// `line` with a line end after each of `fields` fields (counted from its
// start), each further line indented by a space, as a program with a limit
// on its lines' length writes a record over lines.
std::string over_lines(std::string line, std::initializer_list<int> fields) {
  std::size_t at = 0;
  int field = 0;
  for (const int end : fields) {
    for (; field < end; ++field) {
      at = line.find(' ', line.find_first_not_of(' ', at));
    }
    line.replace(at, 1, "\n ");
  }
  return line;
}

// Where a program's line-length limit moved numbers past the run's last
// read, the warning says what they are of the table's records: the rest of
// the record the last read began, or its last records where records go on
// over lines, and a second table after them.
TEST(CheckTable, LongTableNamesTheRecordsOnTheLinesNotRead) {
  const std::string all_but_the_last = numbered_lines(0, RECORD_COUNT - 1);
  const std::string last = numbered_line(RECORD_COUNT - 1);
  std::string every_record_over_two_lines;
  for (int record = 0; record < RECORD_COUNT; ++record) {
    every_record_over_two_lines += over_lines(numbered_line(record), {7});
  }
  const std::string one_over_two_lines =
      numbered_lines(0, 99) + over_lines(numbered_line(99), {9}) + numbered_lines(100, RECORD_COUNT - 100);
  std::string tail_on_a_line_after_a_blank_one = all_but_the_last + over_lines(last, {9});
  tail_on_a_line_after_a_blank_one.insert(
      tail_on_a_line_after_a_blank_one.rfind('\n', tail_on_a_line_after_a_blank_one.size() - 2), "\n");
  const struct {
    const char* name;
    std::string table;
    const char* told;  // after "the run stops after 33,792 line reads "
  } cases[] = {
      {"last_four_fields_on_a_line_of_their_own", all_but_the_last + over_lines(last, {9}),
       "33793:3: (1 line not read); line 33793 holds the rest of the record of line 33792 (its last 4 "
       "fields)"},
      {"tail_over_two_lines", all_but_the_last + over_lines(last, {5, 10}),
       "33793:3: (2 lines not read); lines 33793 to 33794 hold the rest of the record of line 33792 (its "
       "last "
       "8 fields)"},
      {"tail_after_a_blank_line", tail_on_a_line_after_a_blank_one,
       "33794:2: (1 line not read); line 33794 holds the rest of the record of line 33792 (its last 4 "
       "fields)"},
      {"every_record_over_two_lines", every_record_over_two_lines,
       "33793:3: (33,792 lines not read); the table's last 16,896 records stand on lines 33793 to 67584, as "
       "each record above goes on over lines"},
      {"a_header_above_records_over_two_lines",
       "a b c v1 v2 v3 v4 v5 v6 v7 v8 v9 v10\n" + every_record_over_two_lines,
       "33793:3: (33,793 lines not read); line 33793 holds the rest of the record of line 33792 (its last 6 "
       "fields), and the table's last 16,896 records stand on lines 33794 to 67585, as each record above "
       "goes "
       "on over lines"},
      {"one_record_over_two_lines", one_over_two_lines,
       "33793:3: (1 line not read); the table's last record stands on line 33793, as 1 record above goes on "
       "over lines"},
      {"tail_and_a_second_table",
       all_but_the_last + over_lines(last, {9}) + garvo_test::grid_line(0) + garvo_test::grid_line(1),
       "33793:3: (3 lines not read); line 33793 holds the rest of the record of line 33792 (its last 4 "
       "fields); a second table starts on line 33794, whose index fields name 1 1 1"},
      // A rerun's header after the grid starts its second table, and is no
      // header line among the records.
      {"a_header_above_the_grid_and_a_rerun",
       "i j k v1 v2 v3 v4 v5 v6 v7 v8 v9 v10\n" + numbered_lines(0, RECORD_COUNT) +
           "i j k v1 v2 v3 v4 v5 v6 v7 v8 v9 v10\n" + garvo_test::grid_line(0) + garvo_test::grid_line(1),
       "33793:3: (4 lines not read); the table's last record stands on line 33793; a second table starts on "
       "line 33795, whose index fields name 1 1 1"},
      // A footer is no record's tail, though the last record lacks one.
      {"footer_after_a_short_last_record",
       all_but_the_last + last.substr(0, last.rfind(' ', last.rfind(' ') - 1)) + "\nend of table\n",
       "33793:3: (1 line not read)"},
  };
  for (const auto& test_case : cases) {
    SCOPED_TRACE(test_case.name);
    const std::vector<std::string> warnings = check(test_case.table).warnings;
    const std::string told = test_case.told;
    const std::string expected = told.substr(0, told.find(' ')) +
                                 " warning: lines from here on are not read: the run stops after 33,792 line "
                                 "reads " +
                                 told.substr(told.find(' ') + 1) + " [long-table]";
    EXPECT_NE(warnings.end(), std::find(warnings.begin(), warnings.end(), expected))
        << expected << "\nnot among:\n"
        << testing::PrintToString(warnings);
    EXPECT_EQ(warnings.end(), std::find_if(warnings.begin(), warnings.end(),
                                           [](const std::string& warning) {
                                             return warning.find("below the first record") !=
                                                    std::string::npos;
                                           }))
        << testing::PrintToString(warnings);
  }
}

// Lines that start with a number followed by a minus sign, as old report
// writers print negative numbers, past the problems the reading keeps of a
// kind: the note on them says how many lines at least have the problem,
// never fewer than do.
TEST(CheckTable, ProblemsPastThoseKeptAreCountedAsAtLeast) {
  std::string table;
  for (int line = 0; line < 10'097; ++line) {
    table += "1-, 1, " + std::to_string(line % 33 + 1) + ", 0.5, 2, 3, 4, 5, 6, 7, 8, 9, 10\n";
  }
  const std::vector<std::string> warnings = check(table).warnings;
  EXPECT_NE(warnings.end(),
            std::find(warnings.begin(), warnings.end(),
                      "2:1: note: not read as meant: at least 9,999 lines: field 1 \"1-\" is not "
                      "a number [not-a-number]"))
      << warnings.front();
}

// As many warnings of a kind as the limit, one fewer or more, and many more:
// those past it are counted in a note, and only where there are any.
TEST(CheckTable, ManyWarningsOfOneKindAreCutAfterTheLimit) {
  constexpr int LIMIT = 3;
  for (const int lines : {LIMIT - 1, LIMIT, LIMIT + 1, 30}) {
    SCOPED_TRACE(std::to_string(lines) + " warnings");
    std::string table;
    std::vector<std::string> expected;
    for (int k = 0; k < lines; ++k) {
      std::string suffix = "x";  // each line's warning its own
      suffix += std::to_string(k);
      table += "  1 1 1 4" + suffix + " 5 6 7 8 9 10 11 12 13\n";
      if (k < LIMIT) {
        std::string warning = std::to_string(k + 1) + ":10: warning: field 4 \"4" + suffix;
        warning += "\" is not a number; as the converter reads it, text after the number is ignored: \"";
        warning += suffix + "\" [text-after-number]";
        expected.push_back(warning);
      }
    }
    if (lines > LIMIT) {
      const int more = lines - LIMIT;
      expected.push_back("note: " + std::to_string(more) + (more == 1 ? " more warning" : " more warnings") +
                         " [text-after-number] not shown (--max-warnings changes how many are)");
    }
    EXPECT_EQ(expected, without_short_table(check(table, LIMIT).warnings));
    EXPECT_EQ(static_cast<std::size_t>(lines) + 1, check(table, 0).warnings.size());  // and the short table
  }
}

// A warning whose message repeats is told once, at its first place, with
// how many places and lines share it, and counts in the summary as all of
// them; it takes one place under the cap, also when it repeats past it.
// With no cap, each is shown where it is. A minus sign after a number,
// which the reading does not take for a unit, keeps each line's warning.
TEST(CheckTable, AWarningOnManyLinesIsToldOnceWithTheirCount) {
  const auto lines = [](const std::vector<std::string>& fields) {
    std::string table;
    for (const std::string& field : fields) {
      table += "  1 1 1 " + field + " 5 6 7 8 9 10 11 12 13\n";
    }
    return table;
  };
  // Built by appends: g++ 12 warns falsely of a chain of string additions.
  const auto field_4 = [](const std::string& at, const std::string& alike, const std::string& suffix) {
    std::string warning = at;
    warning += ":10: warning: ";
    warning += alike;
    warning += "field 4 \"4" + suffix;
    warning += "\" is not a number; as the converter reads it, text after the number is ignored: \"";
    warning += suffix + "\" [text-after-number]";
    return warning;
  };
  std::string commas;
  for (int k = 1; k <= 3; ++k) {
    commas += "1, 1, " + std::to_string(k) + ", 2, 3, 4, 5, 6, 7, 8, 9, 10, 11\n";
  }
  const struct {
    const char* name;
    std::string table;
    std::size_t max_warnings;
    std::vector<std::string> warnings;  // those of the table's records, without the short table's
    const char* counts;                 // as the summary line ends
  } cases[] = {
      {"thirty_lines",
       lines(std::vector<std::string>(30, "4-")),
       3,
       {field_4("1", "30 lines: ", "-")},
       "31 warnings: 30 text-after-number, 1 short-table"},
      {"alike_past_the_cap",
       lines({"4-", "4+", "4-", "4-+"}),
       2,
       {field_4("1", "2 lines: ", "-"), field_4("2", "", "+"),
        "note: 1 more warning [text-after-number] not shown (--max-warnings changes how many are)"},
       "5 warnings: 4 text-after-number, 1 short-table"},
      {"no_cap",
       lines({"4-", "4-"}),
       0,
       {field_4("1", "", "-"), field_4("2", "", "-")},
       "3 warnings: 2 text-after-number, 1 short-table"},
      {"many_on_a_line",
       commas,
       10,
       {"2:1: warning: 2 lines: the line's first two characters are dropped, and they are not white "
        "space: \"1,\" is lost [dropped-characters]",
        "2:5: warning: 22 times on 2 lines: text after the number is ignored: \",\"; the table is read as "
        "comma-separated, not as the converter reads it (garvo-check --fix rewrites it as the converter "
        "reads it) [text-after-number]"},
       ""},
  };
  for (const auto& test_case : cases) {
    SCOPED_TRACE(test_case.name);
    const CheckResult result = check(test_case.table, test_case.max_warnings);
    std::vector<std::string> warnings;
    std::copy_if(result.warnings.begin(), result.warnings.end(), std::back_inserter(warnings),
                 [](const std::string& warning) {
                   return warning.find("[short-table]") == std::string::npos &&
                          warning.find("[missing-fields]") == std::string::npos &&
                          warning.find("but writes the values") == std::string::npos;
                 });
    EXPECT_EQ(test_case.warnings, warnings);
    EXPECT_TRUE(result.summary.ends_with(test_case.counts)) << result.summary;
  }
}

// In a whole table read as meant, a warning past the cap whose message is
// alike one shown is told in that one's count; one whose message names its
// record is alike none, and is among those not shown.
TEST(CheckTable, AWarningPastTheCapIsCountedWithTheOneItIsAlike) {
  std::string table;
  for (int record = 0; record < RECORD_COUNT; ++record) {
    const char* first_values[] = {"1.5D+01", "1.5D+02", "1.5D+01", "1.5", "\"1.5\"", "\"1.5\""};
    table += garvo_test::grid_line(
        record, std::string(record < 6 ? first_values[record] : "1.5") + " 2 3 4 5 6 7 8 9 10");
  }
  const CheckResult result = check(table, 1);
  EXPECT_EQ(
      (std::vector<std::string>{
          "1:12: warning: 2 lines: text after the number is ignored: \"D+01\"; the converter reads no D "
          "exponent (garvo-check --fix writes it as E, every digit kept) [text-after-number]",
          "5:9: warning: field 4 \"\\\"1.5\\\"\" gives no number: value 1 of record 5 (1,1,5) is 5, the value "
          "of field 3 (column 7); the converter reads no quotes (garvo-check --fix unquotes fields) "
          "[no-number]",
          "note: 1 more warning [no-number] not shown (--max-warnings changes how many are)",
          "note: 1 more warning [text-after-number] not shown (--max-warnings changes how many are)"}),
      result.warnings);
}

// Lines whose index fields count the grid, as the example's do.
std::string grid_lines(int first, int count) {
  std::string text;
  for (int record = first; record < first + count; ++record) {
    const GridPoint point = grid_point(record);
    text += "  " + std::to_string(point.a) + " " + std::to_string(point.b) + " " + std::to_string(point.c) +
            " 1 2 3 4 5 6 7 8 9 10\n";
  }
  return text;
}

struct GridCase {
  const char* name;
  std::string table;
  std::vector<std::string> warnings;
  // Without the grid check, what the table's reading tells of the records
  // a grid finding said were shifted.
  std::vector<std::string> told_without_the_grid = {};
};

const GridCase GRID_CASES[] = {
    {"whole_grid", grid_lines(0, 100), {}},
    // A page break a program wrote before a line is a space to a person,
    // and dropped with the line's first character by the converter.
    {"form_feed_and_vertical_tab_between_pages",
     grid_lines(0, 40) + "\f" + grid_lines(40, 1).substr(1) + grid_lines(41, 20) + "\v" +
         grid_lines(61, 1).substr(1) + grid_lines(62, 38),
     {}},
    {"one_line_missing",
     grid_lines(0, 40) + grid_lines(41, 59),
     {"41:3: warning: this line is record 41 (1,2,8), but its index fields name record 42 (1,2,9): a record "
      "line is missing before line 41 [grid-index]"}},
    {"three_lines_missing_then_one_more",
     grid_lines(0, 40) + grid_lines(43, 10) + grid_lines(54, 10),
     {"41:3: warning: this line is record 41 (1,2,8), but its index fields name record 44 (1,2,11): 3 "
      "record lines are missing before line 41 [grid-index]",
      "51:3: warning: this line is record 51 (1,2,18), but its index fields name record 55 (1,2,22): a "
      "record line is missing before line 51 [grid-index]"}},
    {"line_twice",
     grid_lines(0, 41) + grid_lines(40, 20),
     {"42:3: warning: this line is record 42 (1,2,9), but its index fields name record 41 (1,2,8): record "
      "(1,2,8) appears twice [grid-index]"}},
    // The first line naming a point gives its record: the line twice, with
    // other values, is the one told, and the record before it is the
    // table's.
    {"line_twice_with_other_values",
     grid_lines(0, 41) + garvo_test::grid_line(40, "11 12 13 14 15 16 17 18 19 20") + grid_lines(41, 20),
     {"42:3: warning: this line is record 42 (1,2,9), but its index fields name record 41 (1,2,8): record "
      "(1,2,8) appears twice [grid-index]"}},
    // Line 200 names (1,7,3) where (1,7,2) belongs: one typo, not a line
    // missing and then one twice.
    {"typo_in_one_line",
     grid_lines(0, 199) + grid_lines(200, 1) + grid_lines(200, 20),
     {"200:3: warning: this line is record 200 (1,7,2), but its index fields name (1,7,3): a typo, since the "
      "lines around it are in step [grid-index]"}},
    {"two_lines_swapped",
     grid_lines(0, 40) + grid_lines(41, 1) + grid_lines(40, 1) + grid_lines(42, 10),
     {"41:3: warning: this line is record 41 (1,2,8), but its index fields name (1,2,9), and the next line's "
      "(1,2,8): the two lines are swapped [grid-index]"}},
    {"other_loop_order",
     [] {
       std::string table;
       for (int c = 1; c <= 2; ++c) {
         for (int a = 1; a <= 32; ++a) {
           table += "  " + std::to_string(a) + " 1 " + std::to_string(c) + " 1 2 3 4 5 6 7 8 9 10\n";
         }
       }
       return table;
     }(),
     {"2:3: warning: the index fields run the first index fastest (1 1 1, then 2 1 1), but the converter's "
      "records run the last one fastest (1 1 1, then 1 1 2): the grid is not checked further [grid-index]"}},
    // A line more, which names no grid point, is blank or names another
    // point: the records after it are shifted by one, told once.
    {"extra_line_naming_no_grid_point",
     grid_lines(0, 30) + "  x 1 1 1 2 3 4 5 6 7 8 9 10\n" + grid_lines(30, 20),
     {"31:3: warning: field 1 \"x\" is not a number; as the converter reads it, this line is record 31 "
      "(1,1,31), but its index fields name no grid point, and the next line's index fields name (1,1,31): an "
      "extra line here shifts every record after it by one [grid-index]"},
     {"31:3: note: not read as meant: field 1 \"x\" is not a number [not-a-number]"}},
    {"extra_blank_line",
     grid_lines(0, 30) + "     \n" + grid_lines(30, 20),
     {"31:6: warning: only 0 of 13 fields: values 1 to 10 of record 31 (1,1,31) are 1, the value of a line "
      "before any field gives a number [missing-fields]",
      "31:6: warning: this line is record 31 (1,1,31), but it is blank, and the next line's index fields "
      "name "
      "(1,1,31): a blank line here shifts every record after it by one [grid-index]"},
     {"51:3: warning: record 51 (1,2,18) holds the values of line 51, the table's record 50 in order: a "
      "shift "
      "of one record [shifted-records]"}},
    {"extra_line_naming_another_point",
     grid_lines(0, 30) + grid_lines(500, 1) + grid_lines(30, 20),
     {"31:3: warning: the line's text does not fit the widths of the table's other lines; as the converter "
      "reads it, this line is record 31 (1,1,31), but its index fields name (1,16,6), and the next line's "
      "index fields name (1,1,31): an extra line here shifts every record after it by one [grid-index]"},
     {"31:1: note: not read as meant: the line's text does not fit the widths of the table's other lines "
      "[field-count]"}},
    {"line_naming_no_grid_point_then_back_in_step",
     grid_lines(0, 10) + "  x 1 1 1 2 3 4 5 6 7 8 9 10\n" + grid_lines(11, 10),
     {"11:3: warning: field 1 \"x\" is not a number; as the converter reads it, this line is record 11 "
      "(1,1,11), but its index fields name no grid point [grid-index]"},
     {"11:3: note: not read as meant: field 1 \"x\" is not a number [not-a-number]"}},
    // The read takes all of the first line but its line feed: its index
    // fields still read 1 1 1, and its values are the table's.
    {"first_line_as_long_as_one_read",
     padded("1 1 1 1 2 3 4 5 6 7 8 9 10", LINE_BUFFER_SIZE - 1) + "\n" + grid_lines(1, 10),
     {"note: the converter reads the table otherwise in 2 places [long-line], but writes the values the "
      "table "
      "gives there"}},
    {"first_line_not_1_1_1",
     grid_lines(1, 10),
     {"note: the grid indices are not checked: the first record line's index fields do not read 1 1 1"}},
};

void PrintTo(const GridCase& grid_case, std::ostream* out) { *out << grid_case.name; }

class GridCheck : public testing::TestWithParam<GridCase> {};

TEST_P(GridCheck, WarnsWhereTheIndexFieldsLeaveTheGrid) {
  const GridCase& grid_case = GetParam();
  EXPECT_EQ(grid_case.warnings,
            without_short_table(check(grid_case.table, DEFAULT_MAX_WARNINGS, true).warnings));
  std::vector<std::string> other_warnings = grid_case.warnings;
  std::erase_if(other_warnings, [](const std::string& line) {
    return line.ends_with("[grid-index]") || line.starts_with("note: the grid");
  });
  other_warnings.insert(other_warnings.end(), grid_case.told_without_the_grid.begin(),
                        grid_case.told_without_the_grid.end());
  EXPECT_EQ(other_warnings,
            without_short_table(check(grid_case.table, DEFAULT_MAX_WARNINGS, false).warnings));
}

INSTANTIATE_TEST_SUITE_P(Tables, GridCheck, testing::ValuesIn(GRID_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// Its one value-less record is told as such, and the shift it makes once.
TEST(GridCheck, BlankFirstLineShiftsEveryRecordByOne) {
  EXPECT_EQ(
      (std::vector<std::string>{
          "1:1: warning: only 0 of 13 fields: values 1 to 10 of record 1 (1,1,1) are 1, the value of a line "
          "before any field gives a number [missing-fields]",
          "2:3: warning: this line is record 2 (1,1,2), but its index fields name record 1 (1,1,1): the "
          "blank "
          "first line is record 1, and shifts every record after it by one [grid-index]"}),
      without_short_table(
          check(std::string(1, '\n') + grid_lines(0, 20), DEFAULT_MAX_WARNINGS, true).warnings));
}

// Lines 5 and 7 name the points of records 8 and 9, which the lines after
// them name again: each of those records is shifted from the line that
// first names its point, the one by three records, the next by two. Each
// line holds values of its own, so that every shift shows.
TEST(GridCheck, AdjacentRecordsShiftedByDifferentDistancesAreToldApart) {
  std::string table;
  for (int record = 0; record < 20; ++record) {
    std::string values;
    for (const float value : garvo_test::numbered_record(record)) {
      values.append(values.empty() ? "" : " ").append(std::to_string(static_cast<int>(value)));
    }
    const int named = record == 4 ? 7 : record == 6 ? 8 : record;
    table += garvo_test::grid_line(named, values);
  }
  EXPECT_EQ(
      (std::vector<std::string>{
          "5:3: warning: this line is record 5 (1,1,5), but its index fields name (1,1,8): a typo, since the "
          "lines around it are in step [grid-index]",
          "7:3: warning: this line is record 7 (1,1,7), but its index fields name (1,1,9): a typo, since the "
          "lines around it are in step [grid-index]",
          "8:3: warning: record 8 (1,1,8) holds the values line 8 gives record 8 (1,1,8): a shift of 3 "
          "records [shifted-records]",
          "9:3: warning: record 9 (1,1,9) holds the values line 9 gives record 9 (1,1,9): a shift of 2 "
          "records [shifted-records]"}),
      without_short_table(check(table, DEFAULT_MAX_WARNINGS, true).warnings));
}

// A grid warning shows its line with the index fields marked, also where
// the line after it told what it was.
TEST(GridCheck, ShowsTheLineWithItsIndexFieldsMarked) {
  TemporaryDirectory directory;
  write_file(directory / "t.txt", grid_lines(0, 199) + grid_lines(200, 1) + grid_lines(200, 2));
  std::ostringstream report;
  std::ostringstream errors;
  check_table({directory / "t.txt", DEFAULT_MAX_WARNINGS, true}, report, errors);
  EXPECT_NE(std::string::npos, report.str().find("[grid-index]\n"
                                                 " 200 |   1 7 3 1 2 3 4 5 6 7 8 9 10\n"
                                                 "     |   ^~~~~\n"))
      << report.str();
}

// Where the reading cannot read the table as meant, each reason is told by
// the warning at its place, none again in a note, and the warnings of one
// kind are cut at the limit: the report stays short.
TEST(CheckTable, ReasonsNotReadAsMeantAreToldOnceAndCut) {
  std::string table;
  for (int line = 0; line < 3000; ++line) {
    // Field 4 "x" or "y" on every tenth line, 12 fields on others.
    table += line % 10 == 5   ? "  1 1 1 " + std::string(line % 20 == 5 ? "x" : "y") + " 2 3 4 5 6 7 8 9 10\n"
             : line % 10 == 7 ? "  1 2 3 4 5 6 7 8 9 10 11 12\n"
                              : "  1 2 3 4 5 6 7 8 9 10 11 12 13\n";
  }
  TemporaryDirectory directory;
  write_file(directory / "t.txt", table);
  std::ostringstream report;
  std::ostringstream errors;
  EXPECT_EQ(1, check_table({directory / "t.txt", 1, false}, report, errors));
  std::vector<std::string> told;
  const std::string name = (directory / "t.txt").string();
  for (const std::string& line : lines_of(report.str())) {
    if (line.find(": note: ") != std::string::npos || line.find(": warning: ") != std::string::npos) {
      told.push_back(line.substr(name.size()));
    }
  }
  EXPECT_EQ(
      (std::vector<std::string>{
          ":6:9: warning: field 4 \"x\" gives no number: value 1 of record 6 (1,1,6) is 1, the value of "
          "field 3 "
          "(column 7) [no-number]",
          ":8:29: warning: only 12 of 13 fields: value 10 of record 8 (1,1,8) is 12, the value of field 12 "
          "(column 27) [missing-fields]",
          ":3001:1: warning: the table ends after 3,000 record lines: records 3001 to 33792 repeat record "
          "3000 "
          "(3,27,30) from line 3000 [short-table]",
          ": note: 299 more warnings [missing-fields] not shown (--max-warnings changes how many are)",
          ": note: 299 more warnings [no-number] not shown (--max-warnings changes how many are)"}),
      told);
  EXPECT_LT(lines_of(report.str()).size(), 30U) << report.str();
}

TEST(CheckTable, UnreadableTableIsAnError) {
  TemporaryDirectory directory;
  std::ostringstream report;
  std::ostringstream errors;
  EXPECT_EQ(2, check_table({directory / "missing.txt"}, report, errors));
  EXPECT_EQ("garvo-check: " + (directory / "missing.txt").string() + ": No such file or directory\n",
            errors.str());
  EXPECT_EQ("", report.str());
  const CheckResult empty = check("");
  EXPECT_EQ(2, empty.status);
  EXPECT_TRUE(empty.errors.ends_with(": no data to convert\n")) << empty.errors;
}

}  // namespace

// Where GoogleTest looks for it: beside the type.
void PrintTo(const WarnedRecords& warned, std::ostream* out) {
  *out << CHECK_KIND_NAMES[static_cast<std::size_t>(warned.kind)] << " " << warned.first << "+"
       << warned.count;
}

namespace {

// Each warning is about the records the converter writes from the lines it
// names: the line's own record, the record that a line's dropped characters
// change, the records that repeat the last of a short table, each record
// with a value beyond binary32 when those are told as one, and none for
// lines the run never reads.
struct WarnedRecordsCase {
  const char* name;
  std::string table;
  bool grid_check;
  bool fixed_table;  // as --fix checks the table it wrote, values beyond binary32 told as one
  std::vector<WarnedRecords> expected;  // short-table left out
};

void PrintTo(const WarnedRecordsCase& test_case, std::ostream* out) { *out << test_case.name; }

const WarnedRecordsCase WARNED_RECORDS_CASES[] = {
    {"text_after_a_number",
     numbered_lines(0, 2) + "  2 2 2 201 202x 203 204 205 206 207 208 209 210\n",
     false,
     false,
     {{CheckKind::text_after_number, 2, 1}}},
    // The empty line's two dropped characters take the next line's first,
    // and its fields move by one.
    {"empty_line",
     numbered_lines(0, 3) + "\n1 1 1 1 2 3 4 5 6 7 8 9 10\n",
     false,
     false,
     {{CheckKind::short_line, 3, 1}, {CheckKind::missing_fields, 3, 1}}},
    {"values_beyond_binary32_told_as_one",
     numbered_lines(0, 4) + "  4 4 4 1e39 2 3 4 5 6 7 8 9 10\n  5 5 5 1 2 3 4 5 6 7 8 9 -1e-50\n",
     false,
     true,
     {{CheckKind::out_of_range, 4, 1}, {CheckKind::out_of_range, 5, 1}}},
    // The grid check tells of a line twice on the line after it.
    {"line_twice", grid_lines(0, 41) + grid_lines(40, 20), true, false, {{CheckKind::grid_index, 41, 1}}},
    {"last_line_twice", grid_lines(0, 60) + grid_lines(59, 1), true, false, {{CheckKind::grid_index, 60, 1}}},
    {"lines_never_read", numbered_lines(0, RECORD_COUNT + 2), false, false, {}},
    {"bytes_after_a_control_z", numbered_lines(0, 3) + "\x1a" + numbered_line(3), false, false, {}},
};

class WarnedRecordsTest : public testing::TestWithParam<WarnedRecordsCase> {};

TEST_P(WarnedRecordsTest, AreTheRecordsTheConverterWritesFromTheLines) {
  const WarnedRecordsCase& test_case = GetParam();
  TemporaryDirectory directory;
  write_file(directory / "t.txt", test_case.table);
  std::vector<WarnedRecords> warned;
  std::string values;
  CheckOptions options{directory / "t.txt"};
  options.grid_check = test_case.grid_check;
  options.warned_records = &warned;
  options.converted_values = &values;
  std::ostringstream report;
  std::ostringstream errors;
  if (test_case.fixed_table) {
    check_fixed_table(options, test_case.table, report, errors);
  } else {
    check_table(options, report, errors);
  }
  // Record lines: those before a control-Z, an empty line giving none.
  const std::string read = test_case.table.substr(0, test_case.table.find('\x1a'));
  int lines = static_cast<int>(std::count(read.begin(), read.end(), '\n'));
  for (std::size_t at = read.find("\n\n"); at != std::string::npos; at = read.find("\n\n", at + 1)) {
    --lines;
  }
  std::vector<WarnedRecords> expected = test_case.expected;
  if (lines < RECORD_COUNT) {
    expected.push_back({CheckKind::short_table, lines, RECORD_COUNT - lines});
  }
  EXPECT_EQ(expected, warned) << report.str();

  // The values are the converter's from the same table.
  std::string conversion_errors;
  ASSERT_EQ(0, convert_table(directory / "t.txt", directory / "t.dat", conversion_errors));
  EXPECT_TRUE(garvo_test::same_bytes(garvo_test::read_file(directory / "t.dat"), values));
}

INSTANTIATE_TEST_SUITE_P(Tables, WarnedRecordsTest, testing::ValuesIn(WARNED_RECORDS_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
