// The dump: a value file back as a table that the converter turns into the
// same bytes, for any value file without a NaN.
#include "dump/value_dump.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "convert/conversion.hpp"
#include "convert/value_file.hpp"
#include "programs/dump_command.hpp"
#include "test_support.hpp"

namespace {

using garvo_test::read_file;
using garvo_test::same_bytes;
using garvo_test::TemporaryDirectory;
using garvo_test::write_file;

// Lays the patterns out as a value file does, lowest byte first: 0x3F800000 becomes 00 00 80 3F.
std::string value_file_of(const std::vector<std::uint32_t>& bits) {
  std::string bytes;
  for (const std::uint32_t pattern : bits) {
    for (int k = 0; k < 4; ++k) {
      bytes += static_cast<char>(pattern >> (8 * k));
    }
  }
  return bytes;
}

// What one run gave: its exit status and the text sent to each of its two streams.
struct DumpResult {
  int status;
  std::string table;
  std::string errors;
};

// Runs the dump on a file with exactly these bytes, whatever their number, so wrong sizes can be
// tried too.
DumpResult dump(const std::string& value_file) {
  TemporaryDirectory directory;
  write_file(directory / "values.dat", value_file);
  std::ostringstream table;
  std::ostringstream errors;
  const int status = dump_values(directory / "values.dat", table, errors);
  return {status, table.str(), errors.str()};
}

// The bits of a value file that holds `first` values as given and zeros after.
std::vector<std::uint32_t> starting_with(std::vector<std::uint32_t> first) {
  // A value file holds 33,792 records of ten values, 337,920 in all; resize fills up to that with
  // zero bits, which read as 0.
  first.resize(VALUE_FILE_SIZE / VALUE_SIZE, 0);
  return first;
}

// Without a line feed, find gives npos and the whole text is returned.
std::string first_line(const std::string& table) { return table.substr(0, table.find('\n')); }

// The three indices take 5, 4 and 4 columns, and each value follows after one space in its
// shortest form. Infinity is expected as 1e39, a number beyond the greatest finite float,
// 3.4028235e+38, and negative zero keeps its sign.
TEST(DumpValues, WritesEachRecordInTheTablesLayout) {
  const DumpResult result = dump(value_file_of(starting_with(
      {std::bit_cast<std::uint32_t>(1.0F), std::bit_cast<std::uint32_t>(-2.5F), 0x80000000U /* -0 */,
       0x7F800000U /* infinity */, 0xFF800000U /* -infinity */, 1U /* the least subnormal */,
       0x7F7FFFFFU /* the greatest finite */, std::bit_cast<std::uint32_t>(0.1F),
       std::bit_cast<std::uint32_t>(8.4147098e-3F), std::bit_cast<std::uint32_t>(-1e-38F)})));
  EXPECT_EQ(0, result.status);
  EXPECT_EQ("", result.errors);
  EXPECT_EQ("    1   1   1 1 -2.5 -0 1e39 -1e39 1e-45 3.4028235e+38 0.1 0.00841471 -1e-38",
            first_line(result.table));
  const std::string table = result.table;
  EXPECT_EQ(static_cast<std::size_t>(RECORD_COUNT),
            static_cast<std::size_t>(std::count(table.begin(), table.end(), '\n')));
  // The third index runs fastest, up to 33, so the last of the 32 * 32 * 33 = 33,792 records is
  // 32, 32, 33.
  EXPECT_TRUE(table.ends_with("   32  32  33 0 0 0 0 0 0 0 0 0 0\n"));
}

// The property: any value file without a NaN, dumped and converted, gives
// back its own bytes.
TEST(DumpValues, ConvertingTheDumpGivesBackTheSameBytes) {
  for (const std::uint32_t seed : {1U, 2U, 3U, 20261214U}) {
    std::mt19937 random(seed);
    std::vector<std::uint32_t> bits(VALUE_FILE_SIZE / VALUE_SIZE);
    for (auto& pattern : bits) {
      // Draws again until the pattern is no NaN, since a table cannot hold one. About one pattern
      // in 256 is a NaN, so a file this long would otherwise contain many.
      do {
        pattern = static_cast<std::uint32_t>(random());
      } while (std::isnan(std::bit_cast<float>(pattern)));
    }
    const std::string value_file = value_file_of(bits);
    const DumpResult result = dump(value_file);
    ASSERT_EQ(0, result.status) << result.errors;
    TemporaryDirectory directory;
    write_file(directory / "garvo_data.txt", result.table);
    std::string errors;
    ASSERT_EQ(0, convert_table(directory / "garvo_data.txt", directory / "garvo_data.dat", errors)) << errors;
    EXPECT_TRUE(same_bytes(value_file, read_file(directory / "garvo_data.dat"))) << "seed " << seed;
  }
}

// Ten are reported one by one; the rest are counted, in words.
TEST(DumpValues, NotANumberPastTheTenthIsCounted) {
  // The note counts only what lies past the tenth: 11 leaves 1, in the singular, and a file of
  // nothing but NaNs leaves 337,920 - 10 = 337,910.
  const struct {
    std::size_t count;
    std::string note;
  } cases[] = {
      {10, ""},
      {11, ": 1 more value is not a number\n"},
      {RECORD_COUNT * VALUE_FIELD_COUNT, ": 337,910 more values are not numbers\n"},
  };
  for (const auto& test_case : cases) {
    std::vector<std::uint32_t> patterns(test_case.count, 0x7FC00000U);
    const DumpResult result = dump(value_file_of(starting_with(patterns)));
    EXPECT_EQ(1, result.status);
    // Searching from the last character but one skips the final line feed and finds the one that
    // ends the line before. At least ten lines are expected here; with a single line rfind would
    // give npos and substr would throw.
    const std::size_t last_line = result.errors.rfind('\n', result.errors.size() - 2);
    // Every text ends with an empty note, so this comparison is what checks the case of ten: its
    // last line must be an ordinary report, while in the other cases it must not be.
    EXPECT_EQ(test_case.note.empty(), result.errors.substr(last_line).ends_with("no table can hold it\n"))
        << result.errors;
    EXPECT_TRUE(result.errors.ends_with(test_case.note)) << result.errors;
  }
}

TEST(DumpValues, NotANumberIsWrittenAsNanAndReported) {
  // The second NaN is at index 11, which is ten values of record 1 and then value 2 of record 2.
  // It has its sign bit set and other low bits than the first, and must be reported all the same.
  // The status is 1, yet the table is still written.
  const DumpResult result =
      dump(value_file_of(starting_with({0, 0x7FC00000U, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFFFFFFFFU})));
  EXPECT_EQ(1, result.status);
  EXPECT_EQ("    1   1   1 0 nan 0 0 0 0 0 0 0 0", first_line(result.table));
  EXPECT_NE(std::string::npos,
            result.errors.find(": record 1 (1,1,1) value 2 is not a number; no table can hold it\n"));
  EXPECT_NE(std::string::npos,
            result.errors.find(": record 2 (1,1,2) value 2 is not a number; no table can hold it\n"));
}

TEST(DumpValues, WhatIsNotAValueFileIsAnError) {
  // Sizes around the right one: a file one byte too long is told only as "more than", without its
  // exact size, and a single byte takes the singular.
  const struct {
    std::string bytes;
    std::string reason;
  } cases[] = {
      {"", "not a value file: 0 bytes, not 1,351,680"},
      {std::string(1, '\0'), "not a value file: 1 byte, not 1,351,680"},
      {std::string(VALUE_FILE_SIZE - 1, '\0'), "not a value file: 1,351,679 bytes, not 1,351,680"},
      {std::string(VALUE_FILE_SIZE + 1, '\0'), "not a value file: more than 1,351,680 bytes"},
  };
  for (const auto& test_case : cases) {
    const DumpResult result = dump(test_case.bytes);
    EXPECT_EQ(1, result.status);
    // Unlike a NaN, a wrong size must leave the table empty.
    EXPECT_EQ("", result.table);
    EXPECT_TRUE(result.errors.ends_with(": " + test_case.reason + "\n")) << result.errors;
  }
  TemporaryDirectory directory;
  std::ostringstream table;
  std::ostringstream errors;
  EXPECT_EQ(1, dump_values(directory / "missing.dat", table, errors));
  EXPECT_EQ("garvo-dump: " + (directory / "missing.dat").string() + ": No such file or directory\n",
            errors.str());
}

// Mistakes in the arguments give status 2, where a dump that fails gives 1. The test creates none
// of the named files, so each message must be about the arguments and not about a missing file.
TEST(DumpCommandLine, HelpVersionAndMistakes) {
  const struct {
    std::vector<const char*> arguments;
    int status;
    std::string out_starts;
    std::string errors_starts;
  } cases[] = {
      {{"--help"}, 0, "Usage: garvo-dump [OPTION]... [VALUES]\n", ""},
      {{"--version"}, 0, "garvo-dump ", ""},
      {{"-x"}, 2, "", "garvo-dump: unrecognized option '-x'\n"},
      {{"a.dat", "b.dat"}, 2, "", "garvo-dump: extra operand 'b.dat'\n"},
      {{"--npy", "", "a.dat"}, 2, "", "garvo-dump: --npy needs a file name\n"},
      {{"--picturex", "a.dat"}, 2, "", "garvo-dump: unrecognized option '--picturex'\n"},
  };
  for (const auto& test_case : cases) {
    // The program's name goes first, as in main, so the arguments under test start at index 1.
    std::vector<const char*> argv = {"garvo-dump"};
    argv.insert(argv.end(), test_case.arguments.begin(), test_case.arguments.end());
    std::ostringstream out;
    std::ostringstream errors;
    EXPECT_EQ(test_case.status, run_dump(static_cast<int>(argv.size()), argv.data(), out, errors));
    // Only the start is compared, and an empty expected start matches any text.
    EXPECT_TRUE(out.str().starts_with(test_case.out_starts)) << out.str();
    EXPECT_TRUE(errors.str().starts_with(test_case.errors_starts)) << errors.str();
  }
}

}  // namespace
