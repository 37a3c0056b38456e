#include "convert/conversion.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "reference_scanner.hpp"
#include "test_support.hpp"

namespace {

using garvo_test::all_values;
using garvo_test::numbered_line;
using garvo_test::numbered_lines;
using garvo_test::numbered_record;
using garvo_test::read_file;
using garvo_test::record_at;
using garvo_test::same_bytes;
using garvo_test::TemporaryDirectory;
using garvo_test::write_file;

constexpr std::size_t OUTPUT_SIZE = 1'351'680;

struct RunResult {
  int status;
  std::string errors;
  std::string output;
};

RunResult convert_in(const TemporaryDirectory& directory) {
  std::string errors;
  const int status = convert_table(directory / "garvo_data.txt", directory / "garvo_data.dat", errors);
  return {status, errors, read_file(directory / "garvo_data.dat")};
}

RunResult convert_text(const std::string& input) {
  TemporaryDirectory directory;
  write_file(directory / "garvo_data.txt", input);
  RunResult result = convert_in(directory);
  EXPECT_EQ((std::vector<std::string>{"garvo_data.dat", "garvo_data.txt"}), directory.entries());
  return result;
}

ValueRecord values_from(std::initializer_list<float> list) {
  ValueRecord values{};
  std::copy(list.begin(), list.end(), values.begin());
  return values;
}

// "12345": the record it gives shows where its read began: 12345 from its
// first character, 2345 from its second, 345 from its third.
const std::string PROBE = "12345\n";

// A line whose third character begins "1 2 ... 13", padded with spaces to
// `remaining` characters after its first two, then a line feed.
std::string long_line(std::size_t remaining, const std::string& line_end = "\n") {
  std::string line = "991 2 3 4 5 6 7 8 9 10 11 12 13";
  line.resize(remaining + 2, ' ');
  return line + line_end;
}

const ValueRecord FOUR_TO_THIRTEEN = values_from({4, 5, 6, 7, 8, 9, 10, 11, 12, 13});

struct BoundaryCase {
  const char* name;
  std::string input;
  std::vector<ValueRecord> expected;  // the first records; every later one repeats the last
};

// Short lines that bring the carriage return of a line of 1,022 characters to
// the last byte of a 64 KiB input block, and its line feed to the next block.
// Read as one line end, they let that line be read whole.
std::string lines_up_to_block_end() {
  std::string text = "  77\r\n";
  while (text.size() < 65535 - 2 - 1022) {
    text += "  7\r\n";
  }
  return text;
}

std::vector<ValueRecord> records_up_to_block_end() {
  std::vector<ValueRecord> records(lines_up_to_block_end().size() / 5, all_values(7));
  records.front() = all_values(77);
  return records;
}

std::vector<ValueRecord> operator+(std::vector<ValueRecord> records, const std::vector<ValueRecord>& more) {
  records.insert(records.end(), more.begin(), more.end());
  return records;
}

const BoundaryCase BOUNDARY_CASES[] = {
    {"first_line_read_from_first_character", "12345\n" + PROBE, {all_values(12345), all_values(345)}},
    {"five_lines_then_the_last_repeats",
     numbered_lines(0, 5),
     {numbered_record(0), numbered_record(1), numbered_record(2), numbered_record(3), numbered_record(4)}},
    {"last_line_without_line_feed",
     numbered_line(0) + "  1 1 1 101 102",
     {numbered_record(0), values_from({101, 102, 102, 102, 102, 102, 102, 102, 102, 102})}},
    {"two_dropped_characters_can_be_a_field",
     numbered_line(0) + "12 3 4 5 6 7 8 9 10 11 12 13 14 15\n",
     {numbered_record(0), values_from({6, 7, 8, 9, 10, 11, 12, 13, 14, 15})}},
    {"empty_line_gives_no_record", numbered_line(0) + "\n" + PROBE, {numbered_record(0), all_values(2345)}},
    {"one_character_line_gives_no_record",
     numbered_line(0) + "x\n" + PROBE,
     {numbered_record(0), all_values(12345)}},
    {"two_character_line_gives_its_line_feed",
     numbered_line(0) + "ab\n" + PROBE,
     {numbered_record(0), all_values(1), all_values(345)}},
    {"first_line_of_1022_read_whole", long_line(1020) + PROBE, {FOUR_TO_THIRTEEN, all_values(345)}},
    {"first_line_of_1023_cut_before_line_feed",
     long_line(1021) + PROBE,
     {FOUR_TO_THIRTEEN, all_values(2345)}},
    {"1022_remaining_read_whole",
     PROBE + long_line(1022) + PROBE,
     {all_values(12345), FOUR_TO_THIRTEEN, all_values(345)}},
    {"1023_remaining_drop_line_feed_and_one",
     PROBE + long_line(1023) + PROBE,
     {all_values(12345), FOUR_TO_THIRTEEN, all_values(2345)}},
    {"1024_remaining_drop_last_and_line_feed",
     PROBE + long_line(1024) + PROBE,
     {all_values(12345), FOUR_TO_THIRTEEN, all_values(12345)}},
    {"1025_remaining_leave_line_feed_alone",
     PROBE + long_line(1025) + PROBE,
     {all_values(12345), FOUR_TO_THIRTEEN, all_values(1), all_values(345)}},
    {"long_line_cut_again",
     PROBE + long_line(1025 + 1023).replace(2 + 1025, 5, "21 22") + PROBE,
     {all_values(12345), FOUR_TO_THIRTEEN, all_values(22), all_values(2345)}},
    {"carriage_return_line_feed_counts_once",
     PROBE + long_line(1022, "\r\n") + PROBE,
     {all_values(12345), FOUR_TO_THIRTEEN, all_values(345)}},
    {"carriage_return_line_feed_split_across_blocks",
     lines_up_to_block_end() + long_line(1022, "\r\n") + PROBE,
     records_up_to_block_end() + std::vector{FOUR_TO_THIRTEEN, all_values(345)}},
    {"lone_carriage_return_stays",
     "  1 2 3 4 \r 5 6 7 8 9 10 11 12 13\n",
     {values_from({4, 5, 5, 6, 7, 8, 9, 10, 11, 12})}},
    {"carriage_return_last_in_file_stays", PROBE + "  \r", {all_values(12345), all_values(1)}},
    {"zero_byte_ends_the_text_not_the_read",
     std::string("  1 2 3 4 5") + '\0' + " 6 7 8 9 10 11 12 13\n" + PROBE,
     {values_from({4, 5, 5, 5, 5, 5, 5, 5, 5, 5}), all_values(345)}},
    {"control_z_mid_line_ends_the_input",
     numbered_line(0) + "  1 1 1 101 102\x1A 103\n" + PROBE,
     {numbered_record(0), values_from({101, 102, 102, 102, 102, 102, 102, 102, 102, 102})}},
    {"control_z_among_dropped_characters",
     numbered_line(0) + " \x1A" + numbered_line(1),
     {numbered_record(0)}},
};

void PrintTo(const BoundaryCase& test_case, std::ostream* out) { *out << test_case.name; }

class RecordLineBoundaries : public testing::TestWithParam<BoundaryCase> {};

TEST_P(RecordLineBoundaries, GiveTheseRecords) {
  const BoundaryCase& test_case = GetParam();
  const RunResult result = convert_text(test_case.input);
  ASSERT_EQ(0, result.status);
  EXPECT_EQ("", result.errors);
  ASSERT_EQ(OUTPUT_SIZE, result.output.size());
  for (std::size_t r = 0; r < RECORD_COUNT; ++r) {
    const ValueRecord& expected = test_case.expected[std::min(r, test_case.expected.size() - 1)];
    ASSERT_EQ(expected, record_at(result.output, r)) << "record " << r;
  }
}

INSTANTIATE_TEST_SUITE_P(Run, RecordLineBoundaries, testing::ValuesIn(BOUNDARY_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// A line of the usual form, the line feed straight after its last number,
// whose read comes to `read_length` characters, line feed included: read
// whole up to 1,023, cut before its line feed from 1,024 on. Spaces before
// the index fields make up the length.
std::string usual_line_read_as(std::size_t read_length, bool first_line, const std::string& number) {
  std::string fields = "1 1 2";
  for (int k = 0; k < VALUE_FIELD_COUNT; ++k) {
    fields += " " + number;
  }
  const std::size_t line_length = read_length + (first_line ? 0 : DISCARD_COUNT);
  return std::string(line_length - fields.size() - 1, ' ') + fields + "\n";
}

TEST(Conversion, UsualLinesAroundTheReadLimitGiveTheReferenceRecords) {
  // The example's shape and a script's plain decimal. A cut shows in the
  // last number, which loses its last digit, or in where the next line's
  // read begins.
  for (const std::string number : {"-1.8702849E+01", "123.45678901234567"}) {
    for (std::size_t read_length = 1021; read_length <= 1025; ++read_length) {
      for (const bool first_line : {true, false}) {
        SCOPED_TRACE(number + ", a read of " + std::to_string(read_length) + " characters, " +
                     (first_line ? "first line" : "later line"));
        const std::string table = (first_line ? "" : numbered_line(0)) +
                                  usual_line_read_as(read_length, first_line, number) + PROBE + PROBE;
        const RunResult result = convert_text(table);
        ASSERT_EQ(0, result.status) << result.errors;
        EXPECT_TRUE(same_bytes(reference::convert(table), result.output));
      }
    }
  }
}

TEST(Conversion, FullTableGivesOneRecordPerLineInOrder) {
  const RunResult result = convert_text(numbered_lines(0, RECORD_COUNT));
  ASSERT_EQ(0, result.status);
  ASSERT_EQ(OUTPUT_SIZE, result.output.size());
  for (int r = 0; r < RECORD_COUNT; ++r) {
    ASSERT_EQ(numbered_record(r), record_at(result.output, r)) << "record " << r;
  }
  // Only the first RECORD_COUNT lines are read; CR LF reads like LF.
  EXPECT_TRUE(same_bytes(result.output, convert_text(numbered_lines(0, RECORD_COUNT + 100)).output));
  EXPECT_TRUE(same_bytes(result.output, convert_text(numbered_lines(0, RECORD_COUNT, "\r\n")).output));
}

TEST(Conversion, InputWithoutAnyCharacterFailsAndKeepsEarlierOutput) {
  for (const std::string input : {"", "\x1A", "\x1A  1 2 3 4\n"}) {
    TemporaryDirectory directory;
    write_file(directory / "garvo_data.txt", input);
    write_file(directory / "garvo_data.dat", "earlier output");
    const RunResult result = convert_in(directory);
    EXPECT_EQ(1, result.status);
    EXPECT_EQ("garvo-convert: " + (directory / "garvo_data.txt").string() + ": no data to convert\n",
              result.errors);
    EXPECT_EQ("earlier output", result.output);
    EXPECT_EQ((std::vector<std::string>{"garvo_data.dat", "garvo_data.txt"}), directory.entries());
  }
}

// The program itself always writes in its working directory; this failure
// can only be reached through other paths.
TEST(Conversion, MissingOutputDirectoryFails) {
  TemporaryDirectory directory;
  write_file(directory / "garvo_data.txt", numbered_line(0));
  std::string errors;
  const auto output_path = directory / "missing" / "garvo_data.dat";
  EXPECT_EQ(1, convert_table(directory / "garvo_data.txt", output_path, errors));
  EXPECT_EQ("garvo-convert: " + output_path.string() + ": No such file or directory\n", errors);
  EXPECT_EQ(std::vector<std::string>{"garvo_data.txt"}, directory.entries());
}

// A table of the example's layout: index fields five wide, then ten
// numbers in its shape, "-1.8702849E+00", one line for each grid point.
std::vector<std::string> example_grid_lines() {
  std::vector<std::string> lines;
  char line[LINE_BUFFER_SIZE];
  for (int record = 0; record < RECORD_COUNT; ++record) {
    const GridPoint point = grid_point(record);
    int length = std::snprintf(line, sizeof line, "%5d%5d%5d", point.a, point.b, point.c);
    for (int field = 0; field < VALUE_FIELD_COUNT; ++field) {
      const int mantissa = 10'000'000 + (record * 7919 + field * 104'729) % 90'000'000;
      length += std::snprintf(line + length, sizeof line - length, " %c%d.%07dE%+03d", field % 3 ? ' ' : '-',
                              mantissa / 10'000'000, mantissa % 10'000'000, field - 4);
    }
    lines.push_back(std::string(line, length) + "\n");
  }
  return lines;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    text += line;
  }
  return text;
}

// The example grid with one change made to its lines.
struct ShiftCase {
  const char* name;
  std::function<void(std::vector<std::string>&)> change;
  std::vector<std::string> warnings;  // after "garvo-convert: t.txt: warning: "
};

// The line of file line `number` (from 1) with its index fields replaced.
std::string with_index_fields(const std::string& line, const std::string& fields) {
  return fields + line.substr(15);
}

const std::string NO_NUMBER =
    "1 record line has a value field that gives no number: its value repeats the line's last number, or is 1";

const char* const OTHER_ORDER =
    "the index fields name every grid point once, but not in grid order: the value file holds each line's "
    "values in the line's place, so ";
const char* const OTHER_VALUES = " another point's values";
// The table's last line, pushed past the run's last read by a line more.
const char* const LAST_LINE_NOT_READ =
    "at least 1 line after the run's last read holds numbers, which the value file does not hold: the run "
    "stops after 33,792 line reads";

const ShiftCase SHIFT_CASES[] = {
    {"whole_grid", [](auto&) {}, {}},
    {"line_missing",
     [](auto& lines) { lines.erase(lines.begin() + 19'999); },
     {"a record line is missing before line 20000: every record from there on is shifted"}},
    {"three_lines_missing",
     [](auto& lines) { lines.erase(lines.begin() + 99, lines.begin() + 102); },
     {"3 record lines are missing before line 100: every record from there on is shifted"}},
    // The table ends earlier than the lines missing account for.
    {"line_missing_and_the_table_cut",
     [](auto& lines) {
       lines.erase(lines.begin() + 19'999);
       lines.resize(lines.size() - 5);
     },
     {"a record line is missing before line 20000: every record from there on is shifted",
      "the table ends after 33,786 record lines: the remaining 6 records repeat the last"}},
    {"line_twice",
     [](auto& lines) { lines.insert(lines.begin() + 10'001, lines[10'000]); },
     {"from line 10002 on, every record is shifted: line 10002 repeats record (10,16,2)",
      LAST_LINE_NOT_READ}},
    {"extra_blank_line",
     [](auto& lines) { lines.insert(lines.begin() + 5'000, "     \n"); },
     {NO_NUMBER, "from line 5001 on, every record is shifted: line 5001 is an extra blank line",
      LAST_LINE_NOT_READ}},
    {"extra_comment_line",
     [](auto& lines) { lines.insert(lines.begin() + 5'000, "  # second run\n"); },
     {NO_NUMBER, "from line 5001 on, every record is shifted: line 5001 is an extra line",
      LAST_LINE_NOT_READ}},
    // An empty line gives its line feed to the two characters dropped, and
    // no record: nothing is shifted, but the lines after it count on.
    {"empty_line_then_a_line_missing",
     [](auto& lines) {
       lines.insert(lines.begin() + 5'000, "\n");
       lines.erase(lines.begin() + 6'000);
     },
     {"a record line is missing before line 6001: every record from there on is shifted"}},
    // A line longer than one read is read twice: the second read, blank,
    // is still line 3, and shifts every record after it.
    {"third_line_longer_than_one_read",
     [](auto& lines) { lines[2].insert(lines[2].size() - 1, LINE_BUFFER_SIZE - lines[2].size() + 10, ' '); },
     {NO_NUMBER, "from line 3 on, every record is shifted: line 3 is an extra blank line",
      LAST_LINE_NOT_READ}},
    {"two_lines_swapped",
     [](auto& lines) { std::swap(lines[100], lines[101]); },
     {"line 101 and the next line are swapped: records (1,4,2) and (1,4,3) hold each other's values"}},
    // A digit more: "30" where "3" belongs.
    {"typo_in_the_last_index",
     [](auto& lines) { lines[299] = with_index_fields(lines[299], "    1   10   30"); },
     {"line 300 is record (1,10,3), but its index fields name (1,10,30): a typo, since the lines around it "
      "are in step"}},
    {"typo_in_the_middle_index",
     [](auto& lines) { lines[1999] = with_index_fields(lines[1999], "    2   28   20"); },
     {"line 2000 is record (2,29,20), but its index fields name (2,28,20): a typo, since the lines around "
      "it are in step"}},
    {"typo_in_the_first_index",
     [](auto& lines) { lines[1999] = with_index_fields(lines[1999], "    3   29   20"); },
     {"line 2000 is record (2,29,20), but its index fields name (3,29,20): a typo, since the lines around "
      "it are in step"}},
    // What shifts the records after it is told before a place that does not.
    {"typo_then_a_line_missing",
     [](auto& lines) {
       lines[299] = with_index_fields(lines[299], "    1   10    4");
       lines.erase(lines.begin() + 19'999);
     },
     {"a record line is missing before line 20000: every record from there on is shifted"}},
    {"first_index_fastest",
     [](auto& lines) {
       std::vector<std::string> reordered;
       for (int c = 0; c < INNER_COUNT; ++c) {
         for (int b = 0; b < MIDDLE_COUNT; ++b) {
           for (int a = 0; a < OUTER_COUNT; ++a) {
             reordered.push_back(lines[static_cast<std::size_t>((a * MIDDLE_COUNT + b) * INNER_COUNT + c)]);
           }
         }
       }
       lines = reordered;
     },
     {"the index fields run the first index fastest (1 1 1, then 2 1 1), but the records run the last one "
      "fastest (1 1 1, then 1 1 2): from line 2 on, the records hold other grid points' values"}},
    // Every grid point named once, in another order: the order is told,
    // not the lines the grid check finds off the count.
    {"first_line_last",
     [](auto& lines) { std::rotate(lines.begin(), lines.begin() + 1, lines.end()); },
     {OTHER_ORDER + std::string("33,792 records hold") + OTHER_VALUES}},
    {"reversed",
     [](auto& lines) { std::reverse(lines.begin(), lines.end()); },
     {OTHER_ORDER + std::string("33,792 records hold") + OTHER_VALUES}},
    // In another order with a line written twice besides, in the place of
    // the line before it: still the order, its point named twice told.
    {"reversed_with_a_line_twice",
     [](auto& lines) {
       std::reverse(lines.begin(), lines.end());
       lines[700] = lines[701];
     },
     {"the index fields name the grid points in another order than the grid's, 1 point twice: the value file "
      "holds each line's values in the line's place, so 33,792 records hold another point's values"}},
    {"slab_ten_before_two",
     [](auto& lines) {
       constexpr long SLAB = MIDDLE_COUNT * INNER_COUNT;
       std::rotate(lines.begin() + SLAB, lines.begin() + 9 * SLAB, lines.begin() + 10 * SLAB);
     },
     {OTHER_ORDER + std::string("9,504 records hold") + OTHER_VALUES}},
    {"two_lines_far_apart_swapped",
     [](auto& lines) { std::swap(lines[40], lines[20'000]); },
     {OTHER_ORDER + std::string("2 records hold") + OTHER_VALUES}},
    // Lines after the run's last read: told where they hold numbers, all of
    // them where the input has ended (here at a control-Z), else those the
    // run read ahead.
    {"second_table_after_the_first",
     [](auto& lines) {
       const std::vector<std::string> first_lines(lines.begin(), lines.begin() + 3);
       lines.insert(lines.end(), first_lines.begin(), first_lines.end());
       lines.back() += '\x1a';
     },
     {"3 lines after the run's last read hold numbers, which the value file does not hold: the run stops "
      "after 33,792 line reads"}},
    {"footer_without_numbers", [](auto& lines) { lines.push_back("end of the run\n"); }, {}},
    // A point named twice, and so one never: the lines off the count.
    {"line_in_place_of_another",
     [](auto& lines) { lines[20'000] = lines[40]; },
     {"line 20001 is record (19,31,3), but its index fields name (1,2,8): a typo, since the lines around "
      "it are in step"}},
    {"first_line_not_1_1_1",
     [](auto& lines) { lines[0] = with_index_fields(lines[0], "    0    0    0"); },
     {}},
    // Index fields the scanner reads as the grid point, written otherwise.
    {"index_fields_with_leading_zeros",
     [](auto& lines) {
       for (std::size_t k = 0; k < lines.size(); k += 7) {
         const GridPoint point = grid_point(static_cast<int>(k));
         char fields[32];
         std::snprintf(fields, sizeof fields, "  %03d  %03d  %03d", point.a, point.b, point.c);
         lines[k] = with_index_fields(lines[k], fields);
       }
     },
     {}},
    // numpy.savetxt's "%.18e": from the second line on, the index fields
    // are read from their third character ("000000000000000000e+00" is 0)
    // and name no grid point, but every record is where it belongs.
    {"index_fields_as_numpy_writes_them",
     [](auto& lines) {
       for (std::size_t k = 0; k < lines.size(); ++k) {
         const GridPoint point = grid_point(static_cast<int>(k));
         char fields[96];
         std::snprintf(fields, sizeof fields, "%.18e %.18e %.18e", double(point.a), double(point.b),
                       double(point.c));
         lines[k] = with_index_fields(lines[k], fields);
       }
     },
     {}},
    // A word where the index fields belong, in one line: its record keeps
    // its place.
    {"line_naming_no_grid_point",
     [](auto& lines) { lines[299] = with_index_fields(lines[299], "    x    x    x"); },
     {}},
    {"index_fields_with_a_decimal_point",
     [](auto& lines) {
       for (std::size_t k = 3; k < lines.size(); k += 5) {
         const GridPoint point = grid_point(static_cast<int>(k));
         char fields[32];
         std::snprintf(fields, sizeof fields, "%4d.%4d.%4d.", point.a, point.b, point.c);
         lines[k] = with_index_fields(lines[k], fields);
       }
     },
     {}},
};

void PrintTo(const ShiftCase& shift_case, std::ostream* out) { *out << shift_case.name; }

class ShiftedRecords : public testing::TestWithParam<ShiftCase> {};

// One warning where a line names another grid point than its record, and
// the value file the same as the records' rules give without it.
TEST_P(ShiftedRecords, AreToldOnceAndChangeNoValue) {
  static const std::vector<std::string> grid = example_grid_lines();
  std::vector<std::string> lines = grid;
  GetParam().change(lines);
  const std::string table = joined(lines);
  TemporaryDirectory directory;
  write_file(directory / "t.txt", table);
  std::string errors;
  TableFindings findings;
  ASSERT_EQ(0, convert_table(directory / "t.txt", directory / "t.dat", errors, &findings)) << errors;
  std::vector<std::string> expected;
  for (const std::string& warning : GetParam().warnings) {
    expected.push_back("garvo-convert: t.txt: warning: " + warning + " (garvo-check t.txt shows where)");
  }
  EXPECT_EQ(expected, finding_warnings(findings, "t.txt"));
  EXPECT_TRUE(same_bytes(reference::convert(table), read_file(directory / "t.dat")));
}

INSTANTIATE_TEST_SUITE_P(ExampleGrid, ShiftedRecords, testing::ValuesIn(SHIFT_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
