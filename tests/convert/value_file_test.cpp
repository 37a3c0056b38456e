/*
 * Checks the bytes that records of ten floats become on disk, and what opening, committing and
 * abandoning a value file leave in its directory. Most tests open a ValueFile on a path in a
 * temporary directory, write records, then commit or abandon it before looking at the result. An
 * earlier file under the same name must stay until a commit replaces it. A failed open returns
 * false and leaves the reason in the stream's error.
 */
#include "convert/value_file.hpp"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <limits>
#include <string>
#include <vector>

#include "test_support.hpp"

namespace {

using garvo_test::read_file;
using garvo_test::TemporaryDirectory;
using garvo_test::write_file;

const ValueRecord ONES{1.0F, 1.0F, 1.0F, 1.0F, 1.0F, 1.0F, 1.0F, 1.0F, 1.0F, 1.0F};
std::string ones_bytes() {
  std::string bytes;
  for (int k = 0; k < VALUE_FIELD_COUNT; ++k) {
    // The length is passed because the literal starts with a zero byte, where append would
    // otherwise stop and add nothing. 1.0F is 0x3F800000, lowest byte first.
    bytes.append("\x00\x00\x80\x3F", VALUE_SIZE);
  }
  return bytes;
}
const std::string ONES_BYTES = ones_bytes();

// The values, ten to a record.
std::string written_bytes(const std::vector<float>& values) {
  TemporaryDirectory directory;
  ValueFile stream;
  EXPECT_TRUE(open_value_file(stream, directory / "values.dat"));
  // Only full records are written: 25 values would give two records and drop the last five.
  for (std::size_t at = 0; at + VALUE_FIELD_COUNT <= values.size(); at += VALUE_FIELD_COUNT) {
    ValueRecord record;
    std::copy_n(values.begin() + static_cast<long>(at), VALUE_FIELD_COUNT, record.begin());
    write_record(stream, record);
  }
  EXPECT_TRUE(commit_value_file(stream));
  return read_file(directory / "values.dat");
}

TEST(WriteRecord, WritesBitPatternLeastSignificantByteFirst) {
  // The last pattern holds a line feed, a carriage return and a control-Z. Text mode on Windows
  // would write the line feed as two bytes.
  const struct {
    float value;
    std::string bytes;
  } cases[] = {
      {1.0F, {'\x00', '\x00', '\x80', '\x3F'}},
      {-2.5F, {'\x00', '\x00', '\x20', '\xC0'}},
      {0.0F, {'\x00', '\x00', '\x00', '\x00'}},
      {-0.0F, {'\x00', '\x00', '\x00', '\x80'}},
      {std::numeric_limits<float>::infinity(), {'\x00', '\x00', '\x80', '\x7F'}},
      {34.5F, {'\x00', '\x00', '\x0A', '\x42'}},  // a line feed byte goes out as it is
      {std::bit_cast<float>(0x1A0D0A00U), {'\x00', '\x0A', '\x0D', '\x1A'}},
  };
  for (const auto& test_case : cases) {
    std::vector<float> record(VALUE_FIELD_COUNT, 0.0F);
    // Fourth place means bytes 12 to 15 of the 40, so a shifted value shows as well as a
    // misordered one.
    record[3] = test_case.value;
    const std::string zeros(VALUE_SIZE, '\0');
    EXPECT_EQ(zeros + zeros + zeros + test_case.bytes + zeros + zeros + zeros + zeros + zeros + zeros,
              written_bytes(record))
        << test_case.value;
  }
}

TEST(WriteRecord, KeepsOrderAcrossManyBufferFills) {
  std::vector<float> values;
  std::string expected;
  // Records straddle the buffer's end: its size is no multiple of theirs.
  for (std::uint32_t i = 0; i < (3 * OUTPUT_BUFFER_SIZE / RECORD_SIZE + 7) * VALUE_FIELD_COUNT; ++i) {
    // Each value's bit pattern is its own index, so a lost, repeated or swapped value changes the
    // bytes.
    values.push_back(std::bit_cast<float>(i));
    for (int k = 0; k < 4; ++k) {
      expected += static_cast<char>(i >> (8 * k));
    }
  }
  EXPECT_EQ(expected, written_bytes(values));
}

TEST(ValueFile, ReplacesAnOlderLongerFileWhole) {
  TemporaryDirectory directory;
  // Far longer than the 40 bytes written next, so a leftover tail would show.
  write_file(directory / "values.dat", std::string(1000, 'x'));
  ValueFile stream;
  ASSERT_TRUE(open_value_file(stream, directory / "values.dat"));
  write_record(stream, ONES);
  ASSERT_TRUE(commit_value_file(stream));
  EXPECT_EQ(ONES_BYTES, read_file(directory / "values.dat"));
  EXPECT_EQ(std::vector<std::string>{"values.dat"}, directory.entries());
}

TEST(ValueFile, AbandonedFileLeavesTheEarlierOneAndNoTemporaryFile) {
  TemporaryDirectory directory;
  write_file(directory / "values.dat", "earlier");
  ValueFile stream;
  ASSERT_TRUE(open_value_file(stream, directory / "values.dat"));
  write_record(stream, ONES);
  abandon_value_file(stream);
  EXPECT_EQ("earlier", read_file(directory / "values.dat"));
  EXPECT_EQ(std::vector<std::string>{"values.dat"}, directory.entries());
}

#ifndef _WIN32
TEST(ValueFile, GetsThePermissionsOfAPlainlyCreatedFile) {
  TemporaryDirectory directory;
  const mode_t previous_mask = ::umask(022);
  ValueFile stream;
  // The result is kept and asserted later: a failed ASSERT returns at once, which would leave the
  // process-wide mask at 022.
  const bool opened = open_value_file(stream, directory / "values.dat");
  ::umask(previous_mask);
  ASSERT_TRUE(opened);
  ASSERT_TRUE(commit_value_file(stream));
  struct stat status {};
  ASSERT_EQ(0, ::stat((directory / "values.dat").c_str(), &status));
  // 0666 less the mask 022 is 0644; the 0777 drops the file type bits.
  EXPECT_EQ(0644U, status.st_mode & 0777U);
}
#endif

TEST(ValueFile, FailsWhenItsDirectoryIsMissing) {
  TemporaryDirectory directory;
  ValueFile stream;
  EXPECT_FALSE(open_value_file(stream, directory / "missing" / "values.dat"));
  EXPECT_EQ(std::errc::no_such_file_or_directory, stream.error);
}

// The open itself must refuse the path, before any record is written, and leave no temporary file
// beside the directory.
TEST(ValueFile, FailsWithoutTraceWhenThePathIsADirectory) {
  TemporaryDirectory directory;
  std::filesystem::create_directory(directory / "values.dat");
  ValueFile stream;
  EXPECT_FALSE(open_value_file(stream, directory / "values.dat"));
  EXPECT_EQ(std::errc::is_a_directory, stream.error);
  EXPECT_TRUE(std::filesystem::is_directory(directory / "values.dat"));
  EXPECT_EQ(std::vector<std::string>{"values.dat"}, directory.entries());
}

}  // namespace
