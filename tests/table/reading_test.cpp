// The reading: a table read as a person reads it, one way for the whole
// table, and --fix on it.
#include "table/reading.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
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

// Tables pieced together from files of other encodings, each file's lines
// written by the program that made it: UTF-8 with a minus sign (U+2212) and
// a narrow no-break space, Windows-1252 with an en dash and a no-break
// space, UTF-16 in ASCII. Each part is read in its own encoding, the
// reading says where the encoding changes, the fix gives every value with
// its sign, and places are told in the table's own bytes and columns.
enum class Part : std::uint8_t { utf8, utf8_with_mark, windows_1252, utf16_little_endian, utf16_big_endian };

struct JoinedCase {
  const char* name;
  std::vector<Part> parts;
  std::string description;  // a part of the "read as" line
};

const JoinedCase JOINED_CASES[] = {
    {"utf8_then_windows_1252",
     {Part::utf8, Part::windows_1252},
     "read as: UTF-8, Windows-1252 from line 21,"},
    {"windows_1252_then_utf8",
     {Part::windows_1252, Part::utf8},
     "read as: Windows-1252, UTF-8 from line 21,"},
    {"windows_1252_then_utf8_with_its_mark",
     {Part::windows_1252, Part::utf8_with_mark},
     "read as: Windows-1252, UTF-8 from line 21,"},
    {"utf8_with_its_mark_then_windows_1252",
     {Part::utf8_with_mark, Part::windows_1252},
     "read as: UTF-8 with a byte-order mark, Windows-1252 from line 21,"},
    {"utf8_then_utf16_little_endian",
     {Part::utf8, Part::utf16_little_endian},
     "read as: UTF-8, UTF-16 little-endian from line 21,"},
    {"windows_1252_then_utf16_big_endian",
     {Part::windows_1252, Part::utf16_big_endian},
     "read as: Windows-1252, UTF-16 big-endian from line 21,"},
    {"utf16_then_utf8_with_its_mark",
     {Part::utf16_little_endian, Part::utf8_with_mark},
     "read as: UTF-16 little-endian, UTF-8 from line 21,"},
    {"utf8_windows_1252_and_utf8_again",
     {Part::utf8, Part::windows_1252, Part::utf8},
     "read as: UTF-8, Windows-1252 from line 21, UTF-8 from line 41,"},
};

constexpr int LINES_PER_PART = 20;

// Value `k` (from 0) of record `record`: every other one negative.
float joined_value(int record, int k) {
  const auto magnitude = static_cast<float>(100 * record + k + 1);
  return k % 2 == 0 ? -magnitude : magnitude;
}

// A line's characters in UTF-8 as the part's program writes them; `fourth`
// gets where its fourth field starts.
std::string joined_line(Part part, int record, const std::string& fifth_field,
                        std::size_t* fourth = nullptr) {
  const bool eight_bit = part == Part::utf8 || part == Part::utf8_with_mark;
  const std::string space_after_index = eight_bit                    ? "\xE2\x80\xAF"
                                        : part == Part::windows_1252 ? "\xC2\xA0"
                                                                     : " ";
  const std::string minus = eight_bit ? "\xE2\x88\x92" : part == Part::windows_1252 ? "\xE2\x80\x93" : "-";
  const GridPoint point = grid_point(record);
  std::string line = std::to_string(point.a) + " " + std::to_string(point.b) + " " + std::to_string(point.c);
  line += space_after_index;
  if (fourth != nullptr) {
    *fourth = line.size();
  }
  for (int k = 0; k < VALUE_FIELD_COUNT; ++k) {
    line += k == 0 ? "" : " ";
    const float value = joined_value(record, k);
    line += k == 1 && !fifth_field.empty()
                ? fifth_field
                : (value < 0 ? minus : "") + std::to_string(std::lround(std::fabs(value)));
  }
  return line + "\n";
}

// UTF-8 text in the part's encoding; Windows-1252 is given characters it holds.
std::string in_part_encoding(Part part, const std::string& text) {
  std::string bytes;
  for (std::size_t at = 0; at < text.size();) {
    auto c = static_cast<char32_t>(static_cast<unsigned char>(text[at]));
    const std::size_t length = c < 0x80 ? 1 : utf8_character(std::string_view(text).substr(at), c);
    at += length;
    if (part == Part::windows_1252) {
      bytes += c == 0x2013 ? '\x96' : static_cast<char>(c);
    } else if (part == Part::utf16_little_endian || part == Part::utf16_big_endian) {
      const char high = static_cast<char>(c >> 8);
      const char low = static_cast<char>(c & 0xFF);
      bytes += part == Part::utf16_little_endian ? low : high;
      bytes += part == Part::utf16_little_endian ? high : low;
    } else {
      bytes += text.substr(at - length, length);
    }
  }
  return bytes;
}

struct JoinedTable {
  std::string bytes;
  std::vector<std::size_t> fourth_field_offsets;  // of each record's, in the bytes
};

// The parts joined, each a file's lines after its byte-order mark, if it
// has one; with `fifth_field`, the first line of the last part holds it.
JoinedTable joined_table(const std::vector<Part>& parts, const std::string& fifth_field = "") {
  JoinedTable table;
  int record = 0;
  for (std::size_t k = 0; k < parts.size(); ++k) {
    const Part part = parts[k];
    table.bytes += part == Part::utf8_with_mark        ? "\xEF\xBB\xBF"
                   : part == Part::utf16_little_endian ? "\xFF\xFE"
                   : part == Part::utf16_big_endian    ? "\xFE\xFF"
                                                       : "";
    for (int line = 0; line < LINES_PER_PART; ++line, ++record) {
      std::size_t fourth = 0;
      const std::string text = joined_line(
          part, record, k + 1 == parts.size() && line == 0 ? fifth_field : std::string(), &fourth);
      table.fourth_field_offsets.push_back(table.bytes.size() +
                                           in_part_encoding(part, text.substr(0, fourth)).size());
      table.bytes += in_part_encoding(part, text);
    }
  }
  return table;
}

class JoinedTables : public testing::TestWithParam<JoinedCase> {};

TEST_P(JoinedTables, AreReadPartByPartInTheirEncodings) {
  const JoinedCase& joined = GetParam();
  const JoinedTable table = joined_table(joined.parts);
  const FixedTable fixed = fix_table_text(table.bytes, "t", 3);
  EXPECT_NE(std::string::npos, fixed.description.find(joined.description)) << fixed.description;
  ASSERT_EQ("", fixed.errors);
  const std::vector<ValueRecord> converted = converted_records(fixed.text);
  const int records = static_cast<int>(joined.parts.size()) * LINES_PER_PART;
  ASSERT_GE(converted.size(), static_cast<std::size_t>(records));
  for (int record = 0; record < records; ++record) {
    for (int k = 0; k < VALUE_FIELD_COUNT; ++k) {
      ASSERT_EQ(std::bit_cast<std::uint32_t>(joined_value(record, k)),
                std::bit_cast<std::uint32_t>(converted[static_cast<std::size_t>(record)][k]))
          << "record " << record + 1 << ", value " << k + 1;
    }
  }
  const TableReading reading = read_table(table.bytes);
  ASSERT_EQ(static_cast<std::size_t>(records), reading.records.size());
  for (std::size_t record = 0; record < reading.records.size(); ++record) {
    EXPECT_EQ(table.fourth_field_offsets[record], original_offset(reading, reading.records[record][3].start))
        << "record " << record + 1;
  }
}

// A field no number, on the first line of the last part: the refusal names
// its line and the column an editor shows it at, its characters counted;
// the byte-order mark where a file was joined on is left out, as it is of
// the text read.
TEST_P(JoinedTables, AreRefusedAtTheLineAndColumnOfAFieldNoNumber) {
  const JoinedCase& joined = GetParam();
  const JoinedTable table = joined_table(joined.parts, "x");
  const FixedTable fixed = fix_table_text(table.bytes, "t", 3);
  const auto line = static_cast<int>(joined.parts.size() - 1) * LINES_PER_PART + 1;
  const std::string text = joined_line(joined.parts.back(), line - 1, "x");
  const std::size_t column = display_column(text, text.find(" x ") + 1);
  EXPECT_NE(std::string::npos, fixed.errors.find("t:" + std::to_string(line) + ":" + std::to_string(column) +
                                                 ": error: field 5 \"x\" is not a number"))
      << fixed.errors;
  EXPECT_EQ("", fixed.text);
}

INSTANTIATE_TEST_SUITE_P(Parts, JoinedTables, testing::ValuesIn(JOINED_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// A table in UTF-8 throughout is read from its own bytes, not copied.
TEST(Reading, AUtf8TableIsReadFromItsOwnBytes) {
  const JoinedTable table = joined_table({Part::utf8, Part::utf8});
  const TableReading reading = read_table(table.bytes);
  EXPECT_EQ(nullptr, reading.decoded);
  EXPECT_EQ(table.bytes.data(), reading.text.data());
  EXPECT_EQ(std::string::npos, reading.description.find("UTF")) << reading.description;
  EXPECT_EQ(static_cast<std::size_t>(2 * LINES_PER_PART), reading.records.size());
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
