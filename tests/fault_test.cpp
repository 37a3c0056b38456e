// Failures of the built program: each must exit with status 1, say one line
// naming the file, keep the earlier value file exactly and leave no
// temporary file behind. Tests run as root, so nothing relies on permissions.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "program_runner.hpp"
#include "test_support.hpp"

namespace {

using garvo_test::numbered_lines;
using garvo_test::read_file;
using garvo_test::run_converter;
using garvo_test::TemporaryDirectory;
using garvo_test::write_file;

// The explicit length keeps the bytes after the embedded null, where a plain C string would stop:
// 18 characters of text, four escaped bytes and the literal's own terminating null make 23.
const std::string EARLIER_OUTPUT = std::string("earlier value file\0\x1A\r\n", 23);

struct FaultCase {
  // Also becomes the suffix of the test's name, so it has to be unique and hold only letters,
  // digits and underscores.
  const char* name;
  std::function<void(const TemporaryDirectory&)> prepare;
  std::optional<rlim_t> file_size_limit;
  std::string message;
  // Compared as a whole list, so a leftover temporary file or a different order fails the test.
  std::vector<std::string> entries_after;
};

void valid_input(const TemporaryDirectory& directory) {
  write_file(directory / "garvo_data.txt", numbered_lines(0, 100));
}

// The last case sets 100'000 bytes, well under the 1'351'680 that the same table converts to, so
// the limit strikes while the values are being written.
const FaultCase FAULT_CASES[] = {
    {"missing_input",
     [](const TemporaryDirectory&) {},
     std::nullopt,
     "garvo-convert: garvo_data.txt: No such file or directory\n",
     {"garvo_data.dat"}},
    {"input_is_a_directory",
     [](const TemporaryDirectory& directory) {
       std::filesystem::create_directory(directory / "garvo_data.txt");
     },
     std::nullopt,
     "garvo-convert: garvo_data.txt: Is a directory\n",
     {"garvo_data.dat", "garvo_data.txt"}},
    {"empty_input",
     [](const TemporaryDirectory& directory) { write_file(directory / "garvo_data.txt", ""); },
     std::nullopt,
     "garvo-convert: garvo_data.txt: no data to convert\n",
     {"garvo_data.dat", "garvo_data.txt"}},
    {"disk_fills_during_the_write",
     valid_input,
     100'000,
     "garvo-convert: garvo_data.dat: File too large\n",
     {"garvo_data.dat", "garvo_data.txt"}},
};

// GoogleTest finds this by argument-dependent lookup; without it a failing case would be printed
// as raw bytes.
void PrintTo(const FaultCase& test_case, std::ostream* out) { *out << test_case.name; }

class Fault : public testing::TestWithParam<FaultCase> {};

TEST_P(Fault, FailsWithOneLineAndKeepsTheEarlierOutput) {
  const FaultCase& test_case = GetParam();
  TemporaryDirectory directory;
  write_file(directory / "garvo_data.dat", EARLIER_OUTPUT);
  test_case.prepare(directory);
  const auto result = run_converter(directory, {.file_size_limit = test_case.file_size_limit});
  EXPECT_EQ(1, result.status);
  EXPECT_EQ("", result.standard_output);
  EXPECT_EQ(test_case.message, result.standard_error);
  EXPECT_EQ(EARLIER_OUTPUT, read_file(directory / "garvo_data.dat"));
  EXPECT_EQ(test_case.entries_after, directory.entries());
}

INSTANTIATE_TEST_SUITE_P(Program, Fault, testing::ValuesIn(FAULT_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Fault, OutputPathThatIsADirectoryStaysADirectory) {
  TemporaryDirectory directory;
  valid_input(directory);
  std::filesystem::create_directory(directory / "garvo_data.dat");
  // The file inside shows whether the directory was emptied or swapped for another, which its name
  // alone would not.
  write_file(directory / "garvo_data.dat" / "inside", EARLIER_OUTPUT);
  const auto result = run_converter(directory);
  EXPECT_EQ(1, result.status);
  EXPECT_EQ("garvo-convert: garvo_data.dat: Is a directory\n", result.standard_error);
  EXPECT_EQ(EARLIER_OUTPUT, read_file(directory / "garvo_data.dat" / "inside"));
  // The outer parentheses keep the macro from taking the comma between the two names as an
  // argument separator.
  EXPECT_EQ((std::vector<std::string>{"garvo_data.dat", "garvo_data.txt"}), directory.entries());
}

// Counterpart of disk_fills_during_the_write: with the same table, 2'000'000 bytes leaves room for
// all 1'351'680, so that case fails because of the size reached, not because a limit is set.
TEST(Fault, FileSizeLimitAboveTheOutputSizeLetsTheRunComplete) {
  TemporaryDirectory directory;
  write_file(directory / "garvo_data.dat", EARLIER_OUTPUT);
  valid_input(directory);
  const auto result = run_converter(directory, {.file_size_limit = 2'000'000});
  EXPECT_EQ(0, result.status);
  EXPECT_EQ(1'351'680U, read_file(directory / "garvo_data.dat").size());
}

}  // namespace
