// Failures of the built program: each must exit with status 1, say one line
// naming the file, keep the earlier value file exactly and leave no
// temporary file behind. Tests run as root, so nothing relies on permissions.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "convert/conversion.hpp"
#include "program_runner.hpp"
#include "test_support.hpp"

namespace {

using garvo_test::numbered_lines;
using garvo_test::ProgramDirectory;
using garvo_test::read_file;
using garvo_test::run_converter;
using garvo_test::write_file;

// The explicit length keeps the bytes after the embedded NUL, where a plain C string would stop:
// 18 for the words, 4 control bytes and the literal's own terminator make 23. A text-mode copy or
// a cut at a NUL would therefore show in the comparison.
const std::string EARLIER_OUTPUT = std::string("earlier value file\0\x1A\r\n", 23);

struct FaultCase {
  // Ends the generated test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  // Runs after the earlier value file is written and before the program starts.
  std::function<void(const ProgramDirectory&)> prepare;
  garvo_test::ProgramOptions options;
  std::string message;
  // The whole listing, in the order entries() gives it, so a leftover temporary file fails the
  // comparison.
  std::vector<std::string> entries_after;
};

// Standard error is a text stream: its lines end as the host's text does.
#ifdef _WIN32
constexpr const char* LINE_END = "\r\n";
#else
constexpr const char* LINE_END = "\n";
#endif

// Compared with all of standard error, so a second line fails the test too.
std::string message_about(const char* path, const std::string& reason) {
  return std::string("garvo-convert: ") + path + ": " + reason + LINE_END;
}

void valid_input(const ProgramDirectory& directory) {
  write_file(directory / "garvo_data.txt", numbered_lines(0, 100));
}

// The 100,000-byte limit is below the 1,351,680 bytes of a full value file, so that write fails
// partway, after valid input.
const FaultCase FAULT_CASES[] = {
    {"missing_input",
     [](const ProgramDirectory&) {},
     {},
     message_about(INPUT_PATH, "No such file or directory"),
     {"garvo_data.dat"}},
    {"input_is_a_directory",
     [](const ProgramDirectory& directory) {
       std::filesystem::create_directory(directory / "garvo_data.txt");
     },
     {},
     message_about(INPUT_PATH, "Is a directory"),
     {"garvo_data.dat", "garvo_data.txt"}},
    {"empty_input",
     [](const ProgramDirectory& directory) { write_file(directory / "garvo_data.txt", ""); },
     {},
     message_about(INPUT_PATH, "no data to convert"),
     {"garvo_data.dat", "garvo_data.txt"}},
#ifndef _WIN32
    {"disk_fills_during_the_write",
     valid_input,
     {.file_size_limit = 100'000},
     message_about(OUTPUT_PATH, "File too large"),
     {"garvo_data.dat", "garvo_data.txt"}},
#endif
};

// GoogleTest finds this by argument-dependent lookup and shows the name instead of the struct's
// raw bytes.
void PrintTo(const FaultCase& test_case, std::ostream* out) { *out << test_case.name; }

class Fault : public testing::TestWithParam<FaultCase> {};

TEST_P(Fault, FailsWithOneLineAndKeepsTheEarlierOutput) {
  const FaultCase& test_case = GetParam();
  ProgramDirectory directory;
  write_file(directory / "garvo_data.dat", EARLIER_OUTPUT);
  test_case.prepare(directory);
  const auto result = run_converter(directory, test_case.options);
  EXPECT_EQ(1, result.status);
  EXPECT_EQ("", result.standard_output);
  EXPECT_EQ(test_case.message, result.standard_error);
  EXPECT_EQ(EARLIER_OUTPUT, read_file(directory / "garvo_data.dat"));
  EXPECT_EQ(test_case.entries_after, directory.entries());
}

INSTANTIATE_TEST_SUITE_P(Program, Fault, testing::ValuesIn(FAULT_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// The table is valid here, so the failure can come only from the output path. The file inside
// shows that the directory was neither replaced nor emptied.
TEST(Fault, OutputPathThatIsADirectoryStaysADirectory) {
  ProgramDirectory directory;
  valid_input(directory);
  std::filesystem::create_directory(directory / "garvo_data.dat");
  write_file(directory / "garvo_data.dat" / "inside", EARLIER_OUTPUT);
  const auto result = run_converter(directory);
  EXPECT_EQ(1, result.status);
  EXPECT_EQ(message_about(OUTPUT_PATH, "Is a directory"), result.standard_error);
  EXPECT_EQ(EARLIER_OUTPUT, read_file(directory / "garvo_data.dat" / "inside"));
  EXPECT_EQ((std::vector<std::string>{"garvo_data.dat", "garvo_data.txt"}), directory.entries());
}

#ifndef _WIN32
// Counterpart of the 100,000-byte case: it shows that the limit by itself does not fail a run. The
// 100 input lines still give the full size, 33,792 records of 40 bytes.
TEST(Fault, FileSizeLimitAboveTheOutputSizeLetsTheRunComplete) {
  ProgramDirectory directory;
  write_file(directory / "garvo_data.dat", EARLIER_OUTPUT);
  valid_input(directory);
  const auto result = run_converter(directory, {.file_size_limit = 2'000'000});
  EXPECT_EQ(0, result.status);
  EXPECT_EQ(1'351'680U, read_file(directory / "garvo_data.dat").size());
}
#endif

}  // namespace
