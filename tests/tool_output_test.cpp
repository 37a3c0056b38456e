// garvo-check and garvo-dump as a shell runs them: standard input from "-",
// standard output that fails (a full disk, a pipe nobody reads). A failed
// write is reported with its reason and exit status 2, never as success.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "convert/conversion.hpp"
#include "program_runner.hpp"
#include "test_support.hpp"

namespace {

using garvo_test::numbered_lines;
using garvo_test::ProgramOptions;
using garvo_test::ProgramResult;
using garvo_test::read_file;
using garvo_test::run_converter;
using garvo_test::TemporaryDirectory;
using garvo_test::write_file;

// The two closed pipes differ only in how SIGPIPE is set: left alone, the signal ends the program
// at its write; ignored, the write fails instead and the program lives to report it.
enum class Output { captured, full_disk, closed_pipe, closed_pipe_ignored };

// One run of a tool and what must come of it. An empty errors string demands silence on standard
// error, while an empty output_starts matches any output, so those cases say nothing about
// standard output.
struct ToolCase {
  const char* name;
  const char* program;
  std::vector<std::string> arguments;
  const char* standard_input;  // a file of the working directory, or none
  Output output;
  int status;  // -1 when a signal ends it
  // 0 when the program exits by itself; status and signal are both compared in each case.
  int signal;
  std::string errors;  // exactly
  std::string output_starts;
};

// These strings are joined into TOOL_CASES while it is initialized, so they must stay above it:
// within one file such objects are initialized in order of definition.
const std::string NO_SPACE = "write error: No space left on device\n";
const std::string BROKEN_PIPE = "write error: Broken pipe\n";
// The count is written out rather than taken from RECORD_COUNT, and so is the 1351680 in the dump
// cases. They belong together: 1351680 / 33792 = 40 bytes a record. A change to the table's size
// must reach both.
const std::string TABLE_SUMMARY =
    "33792 record lines read, 0 records repeated at the end, 0 lines not read; 0 warnings\n";

// clang-format off
const ToolCase TOOL_CASES[] = {
    {"check_to_a_full_disk", GARVO_CHECK_PATH, {"garvo_data.txt"}, nullptr, Output::full_disk, 2, 0,
     "garvo-check: " + NO_SPACE, ""},
    {"check_help_to_a_full_disk", GARVO_CHECK_PATH, {"--help"}, nullptr, Output::full_disk, 2, 0,
     "garvo-check: " + NO_SPACE, ""},
    {"check_to_a_pipe_nobody_reads", GARVO_CHECK_PATH, {"garvo_data.txt"}, nullptr, Output::closed_pipe_ignored,
     2, 0, "garvo-check: " + BROKEN_PIPE, ""},
    {"check_from_standard_input", GARVO_CHECK_PATH, {"--no-grid-check", "-"}, "garvo_data.txt", Output::captured,
     0, 0, "", "<stdin>: " + TABLE_SUMMARY},
    {"fix_to_standard_output", GARVO_CHECK_PATH, {"--fix", "-"}, "tabs.txt", Output::captured, 0, 0, "",
     "  1 1 1 1 2 3 4 5 6 7 8 9 10\n  1 1 2 1.5E+00 2 3 4 5 6 7 8 9 10\n"},
    {"fix_errors_to_standard_error", GARVO_CHECK_PATH, {"--fix", "-"}, "three_fields.txt", Output::captured, 2, 0,
     "<stdin>:1:1: error: 3 fields, not 13 (three index fields and ten values) [field-count]\n"
     " 1 | 1 2 3\n"
     "   | ^\n"
     "<stdin>: 1 error: the table is not fixed, and left as it was\n", ""},
    {"fix_errors_without_the_line", GARVO_CHECK_PATH, {"--no-caret", "--fix", "-"}, "three_fields.txt",
     Output::captured, 2, 0,
     "<stdin>:1:1: error: 3 fields, not 13 (three index fields and ten values) [field-count]\n"
     "<stdin>: 1 error: the table is not fixed, and left as it was\n", ""},
    {"dump_to_a_full_disk", GARVO_DUMP_PATH, {}, nullptr, Output::full_disk, 2, 0, "garvo-dump: " + NO_SPACE, ""},
    {"dump_version_to_a_full_disk", GARVO_DUMP_PATH, {"--version"}, nullptr, Output::full_disk, 2, 0,
     "garvo-dump: " + NO_SPACE, ""},
    {"dump_cut_short_by_a_closed_pipe", GARVO_DUMP_PATH, {}, nullptr, Output::closed_pipe, -1, SIGPIPE, "", ""},
    {"dump_to_a_pipe_nobody_reads", GARVO_DUMP_PATH, {}, nullptr, Output::closed_pipe_ignored, 2, 0,
     "garvo-dump: " + BROKEN_PIPE, ""},
    {"dump_from_standard_input", GARVO_DUMP_PATH, {"-"}, "garvo_data.dat", Output::captured, 0, 0, "",
     "    1   1   1 1 2 3 4 5 6 7 8 9 10\n"},
    {"dump_of_a_short_standard_input", GARVO_DUMP_PATH, {"-"}, "short.dat", Output::captured, 2, 0,
     "garvo-dump: <stdin>: not a value file: less than 1351680 bytes\n", ""},
    {"dump_of_a_long_standard_input", GARVO_DUMP_PATH, {"-"}, "long.dat", Output::captured, 2, 0,
     "garvo-dump: <stdin>: not a value file: more than 1351680 bytes\n", ""},
};
// clang-format on

void PrintTo(const ToolCase& tool_case, std::ostream* out) { *out << tool_case.name; }

// Holds no state: each case builds its own directory and input files in the test body.
class ToolOutput : public testing::TestWithParam<ToolCase> {};

TEST_P(ToolOutput, IsCheckedAndReported) {
  const ToolCase& tool_case = GetParam();
  TemporaryDirectory directory;
  write_file(directory / "garvo_data.txt", numbered_lines(0, RECORD_COUNT));
  // The value file comes from a real conversion, and the dump cases and the two files cut from it
  // below depend on it, so a failure here stops the case at once.
  ASSERT_EQ(0, run_converter(directory).status);
  const std::string values = read_file(directory / "garvo_data.dat");
  // One byte either side of the right size: 1351679 bytes here and 1351681 in the next file, so a
  // size check that is off by one is caught.
  write_file(directory / "short.dat", values.substr(0, values.size() - 1));
  // The zero is added as a char; as the string literal "\0" it would end at once and add nothing.
  write_file(directory / "long.dat", values + '\0');
  // Tabs, commas, CRLF line ends and a D exponent in one table; fix_to_standard_output expects
  // them back as spaces, plain line feeds and 1.5E+00.
  write_file(directory / "tabs.txt",
             "1\t1\t1\t1,2,3,4,5,6,7,8,9,10\r\n1\t1\t2\t1.5D+00 2 3 4 5 6 7 8 9 10\r\n");
  write_file(directory / "three_fields.txt", "1 2 3\n");

  ProgramOptions options{.arguments = tool_case.arguments, .program = tool_case.program};
  if (tool_case.standard_input != nullptr) {
    options.standard_input = directory / tool_case.standard_input;
  }
  // /dev/full opens normally, but each write to it fails with ENOSPC, so no disk need be filled.
  if (tool_case.output == Output::full_disk) {
    options.standard_output = "/dev/full";
  }
  options.output_to_closed_pipe =
      tool_case.output == Output::closed_pipe || tool_case.output == Output::closed_pipe_ignored;
  options.ignore_broken_pipe = tool_case.output == Output::closed_pipe_ignored;
  // Despite its name, this runs the program set in the options, here garvo-check or garvo-dump.
  const ProgramResult result = garvo_test::run_converter(directory, options);

  EXPECT_EQ(tool_case.status, result.status);
  EXPECT_EQ(tool_case.signal, result.signal);
  EXPECT_EQ(tool_case.errors, result.standard_error);
  // Only the start is compared, as a dump runs to thousands of lines; a failure prints at most 200
  // characters.
  EXPECT_TRUE(result.standard_output.starts_with(tool_case.output_starts))
      << result.standard_output.substr(0, 200);
}

// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Tools, ToolOutput, testing::ValuesIn(TOOL_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// A table larger than the memory left ends the run with a line naming it
// and status 2, never an abort: the check as it reads, the fix when it has
// read the whole table.
// Under the sanitizers or an emulator the limit would stop their own start.
TEST(ToolOutput, TableLargerThanMemoryIsReported) {
  if (garvo_test::SANITIZED || !garvo_test::EMULATOR.empty()) {
    GTEST_SKIP() << "an address space limit needs the program running natively, unsanitized";
  }
  TemporaryDirectory directory;
  write_file(directory / "big.txt", "");
  // Zero bytes hold no line end, so the file is a single line of 256 MiB, and even reading one
  // line at a time outgrows the 64 MiB limit set below. The empty file is written first because
  // resize_file needs an existing one.
  std::filesystem::resize_file(directory / "big.txt", 256 << 20);  // of zero bytes, taking no disk
  struct Case {
    std::vector<std::string> arguments;
    std::string errors;
  };
  const Case cases[] = {
      {{"big.txt"}, "garvo-check: big.txt: out of memory\n"},
      {{"--fix", "big.txt"}, "garvo-check: big.txt: out of memory\n"},
  };
  for (const Case& test_case : cases) {
    SCOPED_TRACE(test_case.arguments.front());
    const ProgramResult result = run_converter(
        directory,
        {.arguments = test_case.arguments, .address_space_limit = 64 << 20, .program = GARVO_CHECK_PATH});
    // An allocation failure that nobody catches would end in abort, seen here as SIGABRT instead
    // of 0.
    EXPECT_EQ(0, result.signal);
    EXPECT_EQ(2, result.status);
    EXPECT_EQ(test_case.errors, result.standard_error);
  }
  // Checked after both runs: a fix that runs out of memory must leave no partial or temporary file
  // beside the table.
  EXPECT_EQ(std::vector<std::string>{"big.txt"}, directory.entries());
}

// The example's generator answers --help and takes no other option for a
// file name; its messages name it.
TEST(ExampleGenerator, HelpAndOptionsMakeNoFile) {
  TemporaryDirectory directory;
  const ProgramResult help =
      run_converter(directory, {.arguments = {"--help"}, .program = GARVO_MAKE_EXAMPLE_INPUT_PATH});
  EXPECT_EQ(0, help.status);
  EXPECT_TRUE(help.standard_output.starts_with("Usage: make-example-input OUTPUT\n")) << help.standard_output;
  const ProgramResult option =
      run_converter(directory, {.arguments = {"--bogus"}, .program = GARVO_MAKE_EXAMPLE_INPUT_PATH});
  // A wrong call gives 2 and the usage on standard error, where --help gives 0 and standard
  // output; a file that can't be opened gives 1.
  EXPECT_EQ(2, option.status);
  EXPECT_EQ("Usage: make-example-input OUTPUT\n", option.standard_error);
  const ProgramResult unwritable = run_converter(
      directory, {.arguments = {"missing/table.txt"}, .program = GARVO_MAKE_EXAMPLE_INPUT_PATH});
  EXPECT_EQ(1, unwritable.status);
  EXPECT_EQ("make-example-input: missing/table.txt: No such file or directory\n", unwritable.standard_error);
  // Catches a file named --help or --bogus, and also a directory "missing" created to hold the
  // table.
  EXPECT_TRUE(directory.entries().empty());
}

}  // namespace
