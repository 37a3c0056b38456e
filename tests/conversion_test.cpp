#include "convert/conversion.hpp"

#include <gtest/gtest.h>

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

}  // namespace
