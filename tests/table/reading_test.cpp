// The reading: a table read as a person reads it, one way for the whole
// table, and --fix on it.
#include "table/reading.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <random>
#include <sstream>
#include <string>

#include "convert/conversion.hpp"
#include "dialect_generator.hpp"
#include "table/reading_parts.hpp"
#include "table/table_check.hpp"
#include "table/table_fix.hpp"
#include "test_support.hpp"
#include "warned_records.hpp"

namespace {

// The tables people make, each read as a person reads it: the fixed text,
// or the error that keeps it from being fixed, and what the reading says.
struct ReadingCase {
  const char* name;
  std::string table;
  std::string fixed;        // where it is fixed
  std::string error;        // a part of the errors, where it is not
  std::string description;  // a part of the "read as" line
};

const std::string VALUES = "2 3 4 5 6 7 8 9 10";  // nine values after the first
const std::string COMMA_VALUES = "2,3,4,5,6,7,8,9,10";

// `field` `count` times, each after a space.
std::string repeated_field(const std::string& field, int count) {
  std::string text;
  for (int k = 0; k < count; ++k) {
    text += " " + field;
  }
  return text;
}

const ReadingCase READING_CASES[] = {
    {"thousands_marks_with_a_value_missing",
     "1 1 1 1,234.5 " + VALUES + "\n1 1 2 1,234.5 3 4 5 6 7 8 9 10\n1 1 3 -1,149.0131 " + VALUES + "\n", "",
     "t:2:1: error: 12 fields, not 13", "thousands mark ','"},
    // The line that lacks a value is the only one with a thousands mark.
    {"thousands_mark_on_the_line_that_lacks_a_value",
     "1 1 1 1.5 " + VALUES + "\n1 1 2 1,234.5 3 4 5 6 7 8 9 10\n1 1 3 2.5 " + VALUES + "\n", "",
     "t:2:1: error: 12 fields, not 13", ""},
    {"thousands_marks", "1 1 1 1,234.5 " + VALUES + "\n1 1 2 -1,149.0131 " + VALUES + "\n",
     "  1 1 1 1234.5 " + VALUES + "\n  1 1 2 -1149.0131 " + VALUES + "\n", "", "thousands mark ','"},
    // The mark is the table's: in a number without a point it is still a
    // thousands mark.
    {"thousands_mark_in_a_number_without_a_point",
     "1 1 1 1,234.5 " + VALUES + "\n1 1 2 12,345 " + VALUES + "\n",
     "  1 1 1 1234.5 " + VALUES + "\n  1 1 2 12345 " + VALUES + "\n", "", "thousands mark ','"},
    {"narrow_no_break_space_in_numbers",
     "1 1 1 1\xE2\x80\xAF"
     "234.5 " +
         VALUES +
         "\n1 1 2 12\xE2\x80\xAF"
         "345\xE2\x80\xAF"
         "678 " +
         VALUES + "\n",
     "  1 1 1 1234.5 " + VALUES + "\n  1 1 2 12345678 " + VALUES + "\n", "",
     "thousands mark NARROW NO-BREAK SPACE"},
    // A space outside ASCII before four digits stands where no thousands
    // mark does: it parts two fields.
    {"no_break_space_before_four_digits",
     "1 1 1 5\xC2\xA0"
     "1234 " +
         VALUES + "\n1 1 2 1.5 " + VALUES + "\n",
     "", "t:1:30: error: 14 fields, not 13", ""},
    // A space outside ASCII between groups of digits parts no fields.
    {"narrow_no_break_space_once_a_line",
     "1 1 1 1\xE2\x80\xAF"
     "234.5 " +
         VALUES +
         "\n1 1 2 12\xE2\x80\xAF"
         "345 " +
         VALUES + "\n",
     "  1 1 1 1234.5 " + VALUES + "\n  1 1 2 12345 " + VALUES + "\n", "",
     "thousands mark NARROW NO-BREAK SPACE"},
    {"quoted_csv_field_with_a_comma",
     "1,1,1,\"1,234.5\"," + COMMA_VALUES + "\r\n1,1,2,\"-3,000.25\"," + COMMA_VALUES + "\r\n",
     "  1 1 1 1234.5 " + VALUES + "\n  1 1 2 -3000.25 " + VALUES + "\n", "", "comma-separated, quoted"},
    {"data_frame_index_with_an_empty_header_name",
     ",i,j,k,a,b,c,d,e,f,g,h,l,m\n0,1,1,1,1.5," + COMMA_VALUES + "\n1,1,1,2,2.5," + COMMA_VALUES + "\n",
     "  1 1 1 1.5 " + VALUES + "\n  1 1 2 2.5 " + VALUES + "\n", "", "a header line, row labels in column 1"},
    // Index fields that step from the last inner index to one past it walk
    // the grid as a 14th column does, where row labels give no grid point:
    // the table reads one way.
    {"fourteenth_column_over_the_last_inner_index",
     "1 1 32 1 " + VALUES + " 11\n1 1 33 1 " + VALUES + " 11\n1 1 33 1 " + VALUES + " 11\n",
     "  1 1 32 1 " + VALUES + "\n  1 1 33 1 " + VALUES + "\n  1 1 33 1 " + VALUES + "\n", "",
     "1 column after the 13th"},
    {"quoted_row_names", "\"r1\" 1 1 1 1.5 " + VALUES + "\n\"r2\" 1 1 2 2.5 " + VALUES + "\n",
     "  1 1 1 1.5 " + VALUES + "\n  1 1 2 2.5 " + VALUES + "\n", "", "row labels in column 1"},
    {"records_wrapped_over_three_lines",
     " 1 1 1 0.15E+00 0.25E+00\n 3.0 4.0 5.0 6.0 7.0\n 8.0 9.0 10.0\n 1 1 2 0.35E+00 0.45E+00\n 3.0 4.0 5.0 "
     "6.0 7.0\n"
     " 8.0 9.0 10.0\n",
     "  1 1 1 0.15E+00 0.25E+00 3.0 4.0 5.0 6.0 7.0 8.0 9.0 10.0\n"
     "  1 1 2 0.35E+00 0.45E+00 3.0 4.0 5.0 6.0 7.0 8.0 9.0 10.0\n",
     "", "each record over up to 3 lines"},
    {"touching_fixed_width_fields",
     "   1   1   1 4.3712549E-02-8.6023108E+00 1.0000000E+00 1.0000000E+00 1.0000000E+00 1.0000000E+00 "
     "1.0000000E+00 1.0000000E+00 1.0000000E+00 1.0000000E+00\n"
     "   1   1   2-4.3712549E-02 8.6023108E+00 1.0000000E+00 1.0000000E+00 1.0000000E+00 1.0000000E+00 "
     "1.0000000E+00 1.0000000E+00 1.0000000E+00 1.0000000E+00\n"
     "   1   1   3 4.3712549E-02 8.6023108E+00 1.0000000E+00 1.0000000E+00 1.0000000E+00 1.0000000E+00 "
     "1.0000000E+00 1.0000000E+00 1.0000000E+00 1.0000000E+00\n",
     "  1 1 1 4.3712549E-02 -8.6023108E+00 1.0000000E+00 1.0000000E+00 1.0000000E+00 1.0000000E+00 "
     "1.0000000E+00 1.0000000E+00 1.0000000E+00 1.0000000E+00\n"
     "  1 1 2 -4.3712549E-02 8.6023108E+00 1.0000000E+00 1.0000000E+00 1.0000000E+00 1.0000000E+00 "
     "1.0000000E+00 1.0000000E+00 1.0000000E+00 1.0000000E+00\n"
     // The line whose fields do not touch is read as meant, and kept.
     "   1   1   3 4.3712549E-02 8.6023108E+00 1.0000000E+00 1.0000000E+00 1.0000000E+00 1.0000000E+00 "
     "1.0000000E+00 1.0000000E+00 1.0000000E+00 1.0000000E+00\n",
     "", "fixed-width fields"},
    {"old_c_library_nan", "1 1 1 1.5 " + VALUES + "\n1 1 2 1.#QNAN0E+000 " + VALUES + "\n", "",
     "t:2:7: error: field 4 \"1.#QNAN0E+000\" is not a number (NaN): a missing value", ""},
    {"old_c_library_indefinite", "1 1 1 1.5 " + VALUES + "\n1 1 2 -1.#IND00 " + VALUES + "\n", "",
     "t:2:7: error: field 4 \"-1.#IND00\" is not a number (NaN)", ""},
    {"old_c_library_infinity", "1 1 1 1.#INF00E+000 " + VALUES + "\n", "  1 1 1 1e39 " + VALUES + "\n", "",
     ""},
    {"spreadsheet_error_cells", "1,1,1,1.5," + COMMA_VALUES + "\n1,1,2,#N/A,#DIV/0!,3,4,5,6,7,8,9,10\n", "",
     "t:2:7: error: field 4 \"#N/A\" is a spreadsheet's error cell: a missing value", ""},
    {"fortran_asterisks", "1 1 1 1.5 " + VALUES + "\n1 1 2 ********** " + VALUES + "\n", "",
     "t:2:7: error: field 4 \"**********\" is Fortran's asterisks", ""},
    {"statistics_package_point", "1 1 1 1.5 " + VALUES + "\n1 1 2 . " + VALUES + "\n", "",
     "t:2:7: error: field 4 \".\" is a lone point", ""},
    {"not_available_with_a_slash", "1 1 1 1.5 " + VALUES + "\n1 1 2 N/A " + VALUES + "\n", "",
     "t:2:7: error: field 4 \"N/A\" is a missing value (NA): a missing value", ""},
    // Two numbers among four fields: as many numbers as words, no header.
    {"line_of_as_many_numbers_as_words", "run 7 of 12\n1 1 1 1.5 " + VALUES + "\n", "",
     "t:1:1: error: 4 fields, not 13", ""},
    // Fields past the most a line is parted into are not counted.
    {"line_of_2000_fields", "1 1 1" + repeated_field("5", 1997) + "\n1 1 2 1.5 " + VALUES + "\n", "",
     "t:1:27: error: more than 1,024 fields, not 13", ""},
    {"gzip_compressed_file", std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03\x1a\x00", 12), "",
     "t: error: a gzip-compressed file, not a text table: the table inside it is not read [not-a-table]", ""},
    {"footer_and_a_fourteenth_column",
     "1 1 1 1.5 " + VALUES + " ok\n1 1 2 2.5 " + VALUES + " flag\nTotal: 2 records\n",
     "  1 1 1 1.5 " + VALUES + "\n  1 1 2 2.5 " + VALUES + "\n", "",
     "1 column after the 13th, decimal point '.', a footer line"},
    {"blank_line_blocks_and_no_final_line_feed",
     "1 1 1 1.5 " + VALUES + "\n\n\n1 1 2 2.5 " + VALUES + "\n\n1 1 3 3.5 " + VALUES,
     "  1 1 1 1.5 " + VALUES + "\n  1 1 2 2.5 " + VALUES + "\n  1 1 3 3.5 " + VALUES + "\n", "", ""},
    {"utf16_with_its_mark",
     std::string("\xFF\xFE"
                 "1\0 \0"
                 "1\0 \0"
                 "1\0 \0"
                 "1\0 \0"
                 "2\0 \0"
                 "3\0 \0"
                 "4\0 \0"
                 "5\0 \0"
                 "6\0 \0"
                 "7\0 \0"
                 "8\0 \0"
                 "9\0 \0"
                 "1\0"
                 "0\0\n\0",
                 56),
     "  1 1 1 1 2 3 4 5 6 7 8 9 10\n", "", "UTF-16 little-endian"},
    {"windows_code_page_no_break_space",
     "1\xA0"
     "1 1 1 " +
         VALUES + "\n",
     "  1 1 1 1 " + VALUES + "\n", "", "Windows-1252"},
    {"decimal_commas_and_semicolons", "1;1;1;1,5;" + std::string("2;3;4;5;6;7;8;9;10") + "\n",
     "  1 1 1 1.5 " + VALUES + "\n", "", "semicolon-separated, decimal comma ','"},
};

void PrintTo(const ReadingCase& reading_case, std::ostream* out) { *out << reading_case.name; }

class TablesPeopleMake : public testing::TestWithParam<ReadingCase> {};

TEST_P(TablesPeopleMake, AreReadAsMeantOrRefusedWithTheCause) {
  const ReadingCase& reading_case = GetParam();
  const FixedTable fixed = fix_table_text(reading_case.table, "t", 0);
  EXPECT_NE(std::string::npos, fixed.description.find(reading_case.description)) << fixed.description;
  if (reading_case.error.empty()) {
    EXPECT_EQ("", fixed.errors);
    EXPECT_EQ(reading_case.fixed, fixed.text);
  } else {
    EXPECT_NE(std::string::npos, fixed.errors.find(reading_case.error)) << fixed.errors;
    EXPECT_EQ("", fixed.text);
  }
}

INSTANTIATE_TEST_SUITE_P(Tables, TablesPeopleMake, testing::ValuesIn(READING_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// A number's place is also told in the table's own bytes, whatever its
// encoding: the fourth field of "1 1 1 7.5 ..." after six characters.
TEST(Reading, PlacesEachNumberInTheTablesOwnBytes) {
  std::string utf16 = "\xFF\xFE";
  for (const char c : "1 1 1 7.5 " + VALUES + "\n") {
    utf16 += c;
    utf16 += '\0';
  }
  const std::string windows_1252 =
      "1\xA0"
      "1 1 7.5 " +
      VALUES + "\n";
  const std::string with_mark =
      "\xEF\xBB\xBF"
      "1 1 1 7.5 " +
      VALUES + "\n";
  for (const auto& [table, offset] :
       {std::pair{utf16, 2 + 2 * 6}, std::pair{windows_1252, 6}, std::pair{with_mark, 3 + 6}}) {
    const TableReading reading = read_table(table);
    ASSERT_EQ(1U, reading.records.size()) << reading.description;
    const ReadNumber& number = reading.records[0][3];
    EXPECT_EQ(7.5F, number.value);
    EXPECT_EQ(static_cast<std::size_t>(offset), original_offset(reading, number.start))
        << reading.description;
  }
}

// Where no value is lost, the fixed table converts to the grid's values bit
// for bit; where one is missing, --fix refuses at its line.
class DialectTables : public testing::TestWithParam<int> {};

TEST_P(DialectTables, FixGivesTheGridsValuesOrRefusesAtTheMissingValue) {
  const int seed = GetParam();
  std::mt19937 random(static_cast<std::mt19937::result_type>(seed));
  const auto choose = [&random](std::uint32_t below) { return static_cast<std::uint32_t>(random() % below); };
  // Every eighth table is the whole grid, the others a part of it.
  const int records = seed % 8 == 0 ? RECORD_COUNT : 40 + seed * 37 % 700;
  const garvo_test::DialectTable table = garvo_test::dialect_table(choose, records);
  SCOPED_TRACE(table.dialect);
  const FixedTable fixed = fix_table_text(table.bytes, "t", 3);
  SCOPED_TRACE(fixed.description);
  // The check on the table as it stands warns exactly where the converter
  // writes other values than the grid's, where the table can be read as
  // meant.
  if (!table.missing_line) {
    EXPECT_EQ("", garvo_test::warned_where_values_differ(table.bytes, table.values));
  }
  // A rerun's table after the grid is named where its first record starts,
  // and never elsewhere; where the index fields of that line, as the
  // converter reads them, name 1 1 1, it is named.
  if (table.second_table_line) {
    std::ostringstream report;
    std::ostringstream errors;
    check_table_text(CheckOptions{"t"}, table.bytes, report, errors);
    const std::string named = "; a second table starts on line ";
    const std::size_t at = report.str().find(named);
    EXPECT_TRUE(at == std::string::npos || report.str()
                                               .substr(at + named.size())
                                               .starts_with(std::to_string(*table.second_table_line) +
                                                            ", whose index fields name 1 1 1 [long-table]"))
        << report.str();
    EXPECT_TRUE(!table.second_table_named || at != std::string::npos) << report.str();
  }
  if (table.missing_line) {
    EXPECT_NE(std::string::npos, fixed.errors.find("t:" + std::to_string(*table.missing_line) + ":"))
        << fixed.errors;
    EXPECT_NE(std::string::npos, fixed.errors.find("[missing-value]")) << fixed.errors;
    EXPECT_EQ("", fixed.text);
    return;
  }
  ASSERT_EQ("", fixed.errors);
  const std::vector<ValueRecord> converted = converted_records(fixed.text);
  ASSERT_GE(converted.size(), table.values.size());
  for (std::size_t record = 0; record < table.values.size(); ++record) {
    for (std::size_t value = 0; value < VALUE_FIELD_COUNT; ++value) {
      ASSERT_EQ(std::bit_cast<std::uint32_t>(table.values[record][value]),
                std::bit_cast<std::uint32_t>(converted[record][value]))
          << "record " << record + 1 << ", value " << value + 1;
    }
  }
  EXPECT_EQ(static_cast<long>(table.values.size()), fixed.record_lines);
}

// Under an emulator or the sanitizers every fifth seed, three of them whole
// grids.
INSTANTIATE_TEST_SUITE_P(Seeds, DialectTables, testing::Range(0, 96, garvo_test::SAMPLED_RUN ? 5 : 1));

}  // namespace

// A plain number's value: the converter's conversion where the number fits
// its longest and its spelling, the reading's exact one else; both must
// give the same bits, on numbers of every length, exponent and sign,
// written as read_field spells them.
TEST(Reading, APlainNumbersValueIsTheExactOne) {
  std::mt19937 random(20270101);
  const auto digits = [&](std::size_t count) {
    std::string text;
    for (std::size_t k = 0; k < count; ++k) {
      text += static_cast<char>('0' + random() % 10);
    }
    return text;
  };
  for (int k = 0; k < 200'000; ++k) {
    std::string plain = random() % 3 == 0 ? "-" : "";
    const std::size_t length = random() % 4 == 0 ? 1 + random() % 400 : 1 + random() % 12;
    plain += digits(length);
    if (random() % 2 == 0) {
      plain += '.';
      plain += digits(random() % 4 == 0 ? 0 : random() % 20);
    }
    if (random() % 2 == 0) {
      plain += "eEdD"[random() % 4];  // Fortran's D too
      plain += random() % 3 == 0 ? "-" : random() % 2 == 0 ? "+" : "";
      plain += std::to_string(random() % 60);
    }
    SCOPED_TRACE(plain);
    const std::optional<float> exact = read_as_written(plain);
    ASSERT_TRUE(exact.has_value());
    ASSERT_EQ(std::bit_cast<std::uint32_t>(*exact), std::bit_cast<std::uint32_t>(plain_number_value(plain)));
  }
}
