// The three programs as a shell runs them: standard input from "-", standard
// output that fails (a full disk, a pipe nobody reads). A failed write is
// reported with its reason and the program's failure status, never as
// success; and one table of every program's statuses and messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <filesystem>
#include <string>
#include <utility>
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

// The last two both write to a pipe with no reader. With closed_pipe the signal SIGPIPE ends the
// program; with closed_pipe_ignored the signal is ignored, so the write itself fails and the
// program can report "Broken pipe".
enum class Output { captured, full_disk, closed_pipe, closed_pipe_ignored };

// One run of one program. The files named in the arguments and in standard_input are those that
// IsCheckedAndReported writes before the run, so a new name in a row needs a file there.
struct ToolCase {
  const char* name;
  const char* program;
  std::vector<std::string> arguments;
  const char* standard_input;  // a file of the working directory, or none
  Output output;
  int status;  // -1 when a signal ends it
  // 0 when the program ends by itself.
  int signal;
  std::string errors;  // exactly
  // Compared as a prefix: an empty one matches whatever is written, so such a row says nothing
  // about standard output.
  std::string output_starts;
};

// The ends of two messages, without the program's name, which the rows put in front. The reasons
// are the system's texts for ENOSPC and EPIPE.
const std::string NO_SPACE = "write error: No space left on device\n";
const std::string BROKEN_PIPE = "write error: Broken pipe\n";
const std::string TABLE_SUMMARY =
    "33,792 record lines read, 0 records repeated at the end, 0 lines not read; 0 warnings\n";

// What is told of tabs.txt, whose two lines mix tabs, commas and spaces and hold one D exponent.
// The fix turns 1.5D+00 into 1.5E+00, which changes the letter and no digit, so it counts under
// the exponents and leaves 0 numbers rewritten.
const std::string TABS_READ_AS =
    "read as: white space and commas between fields, decimal point '.', D exponents";
const std::string TABS_FIXED =
    "fixed: 2 record lines written, 0 numbers rewritten as the shortest text of their value; "
    "1 D exponent written as E, every digit kept";
std::string tabs_checked(const std::string& name) {
  return name + ":3:1: warning: the table ends after 2 record lines: records 3 to 33792 repeat record 2 " +
         "(1,1,2) from line 2 [short-table]\n" + name +
         ": 2 record lines read, 33,790 records repeated at the end, 0 lines not read; " +
         "1 warning: 1 short-table\n";
}

// clang-format off
const ToolCase TOOL_CASES[] = {
    {"check_to_a_full_disk", GARVO_CHECK_PATH, {"garvo_data.txt"}, nullptr, Output::full_disk, 2, 0,
     "garvo-check: " + NO_SPACE, ""},
    {"check_help_to_a_full_disk", GARVO_CHECK_PATH, {"--help"}, nullptr, Output::full_disk, 2, 0,
     "garvo-check: " + NO_SPACE, ""},
    {"check_to_a_pipe_nobody_reads", GARVO_CHECK_PATH, {"garvo_data.txt"}, nullptr, Output::closed_pipe_ignored,
     2, 0, "garvo-check: " + BROKEN_PIPE, ""},
    {"check_from_standard_input", GARVO_CHECK_PATH, {"--no-grid-check", "-"}, "garvo_data.txt", Output::captured,
     0, 0, "", "<stdin>: read as: white-space-separated, decimal point '.'\n<stdin>: " + TABLE_SUMMARY},
    // A fixed table is checked as it stands, and ends as that check does
    // (here a short table: 1), whether it goes to standard output or not.
    {"fix_to_standard_output", GARVO_CHECK_PATH, {"--fix", "-"}, "tabs.txt", Output::captured, 1, 0,
     "<stdin>: " + TABS_READ_AS + "\n<stdin>: " + TABS_FIXED + "\n" + tabs_checked("<stdin>"),
     "  1 1 1 1 2 3 4 5 6 7 8 9 10\n  1 1 2 1.5E+00 2 3 4 5 6 7 8 9 10\n"},
    {"fix_in_place", GARVO_CHECK_PATH, {"--fix", "tabs.txt"}, nullptr, Output::captured, 1, 0, "",
     "tabs.txt: " + TABS_READ_AS + "\ntabs.txt: " + TABS_FIXED + "; the table as it was is in tabs.txt~\n" +
         tabs_checked("tabs.txt")},
    {"fix_errors_to_standard_error", GARVO_CHECK_PATH, {"--fix", "-"}, "three_fields.txt", Output::captured, 2, 0,
     "<stdin>: read as: white-space-separated, decimal point '.'\n"
     "<stdin>:1:1: error: 3 fields, not 13 (three index fields and ten values) [field-count]\n"
     " 1 | 1 2 3\n"
     "   | ^\n"
     "<stdin>: 1 error: the table is not fixed, and left as it was\n", ""},
    {"fix_errors_without_the_line", GARVO_CHECK_PATH, {"--no-caret", "--fix", "-"}, "three_fields.txt",
     Output::captured, 2, 0,
     "<stdin>: read as: white-space-separated, decimal point '.'\n"
     "<stdin>:1:1: error: 3 fields, not 13 (three index fields and ten values) [field-count]\n"
     "<stdin>: 1 error: the table is not fixed, and left as it was\n", ""},
    {"dump_to_a_full_disk", GARVO_DUMP_PATH, {}, nullptr, Output::full_disk, 1, 0, "garvo-dump: " + NO_SPACE, ""},
    {"dump_version_to_a_full_disk", GARVO_DUMP_PATH, {"--version"}, nullptr, Output::full_disk, 1, 0,
     "garvo-dump: " + NO_SPACE, ""},
    {"dump_cut_short_by_a_closed_pipe", GARVO_DUMP_PATH, {}, nullptr, Output::closed_pipe, -1, SIGPIPE, "", ""},
    {"dump_to_a_pipe_nobody_reads", GARVO_DUMP_PATH, {}, nullptr, Output::closed_pipe_ignored, 1, 0,
     "garvo-dump: " + BROKEN_PIPE, ""},
    {"dump_from_standard_input", GARVO_DUMP_PATH, {"-"}, "garvo_data.dat", Output::captured, 0, 0, "",
     "    1   1   1 1 2 3 4 5 6 7 8 9 10\n"},
    {"dump_of_a_short_standard_input", GARVO_DUMP_PATH, {"-"}, "short.dat", Output::captured, 1, 0,
     "garvo-dump: <stdin>: not a value file: 1,351,679 bytes, not 1,351,680\n", ""},
    {"dump_of_a_long_standard_input", GARVO_DUMP_PATH, {"-"}, "long.dat", Output::captured, 1, 0,
     "garvo-dump: <stdin>: not a value file: more than 1,351,680 bytes\n", ""},
};
// clang-format on

void PrintTo(const ToolCase& tool_case, std::ostream* out) { *out << tool_case.name; }

// Holds no state. Its instances run as the suite Tools/ToolOutput, apart from the plain tests
// named ToolOutput further down.
class ToolOutput : public testing::TestWithParam<ToolCase> {};

TEST_P(ToolOutput, IsCheckedAndReported) {
  const ToolCase& tool_case = GetParam();
  TemporaryDirectory directory;
  write_file(directory / "garvo_data.txt", numbered_lines(0, RECORD_COUNT));
  // Run without options, the converter turns garvo_data.txt into garvo_data.dat. The files below
  // are cut from that one, so a failure ends the test here.
  ASSERT_EQ(0, run_converter(directory).status);
  const std::string values = read_file(directory / "garvo_data.dat");
  // A value file is 33,792 records of ten 4-byte values: 1,351,680 bytes. One byte fewer and one
  // byte more are the nearest sizes that have to be refused.
  write_file(directory / "short.dat", values.substr(0, values.size() - 1));
  write_file(directory / "long.dat", values + '\0');
  // The first line has tabs after its index fields and commas between its values, the second a D
  // exponent and spaces between its values. Both have 13 fields, so the fix has nothing to refuse.
  write_file(directory / "tabs.txt",
             "1\t1\t1\t1,2,3,4,5,6,7,8,9,10\r\n1\t1\t2\t1.5D+00 2 3 4 5 6 7 8 9 10\r\n");
  write_file(directory / "three_fields.txt", "1 2 3\n");

  // Designated initialisers must keep the order in which ProgramOptions declares its members, here
  // and in the calls below.
  ProgramOptions options{.arguments = tool_case.arguments, .program = tool_case.program};
  if (tool_case.standard_input != nullptr) {
    options.standard_input = directory / tool_case.standard_input;
  }
  if (tool_case.output == Output::full_disk) {
    // A Linux device that can be opened like a file but fails writes with ENOSPC, so no real disk
    // has to be filled.
    options.standard_output = "/dev/full";
  }
  // Both pipe cases get the pipe without a reader; ignore_broken_pipe alone tells them apart.
  options.output_to_closed_pipe =
      tool_case.output == Output::closed_pipe || tool_case.output == Output::closed_pipe_ignored;
  options.ignore_broken_pipe = tool_case.output == Output::closed_pipe_ignored;
  // Despite its name this runs options.program, which may be any of the three.
  const ProgramResult result = garvo_test::run_converter(directory, options);

  EXPECT_EQ(tool_case.status, result.status);
  EXPECT_EQ(tool_case.signal, result.signal);
  // With "--fix -" the report is expected here, since standard output carries the fixed table;
  // with a named file it is expected on standard output and this stays empty.
  EXPECT_EQ(tool_case.errors, result.standard_error);
  // A prefix is enough: a dump of the whole table runs to 33,792 lines. The text shown on failure
  // is cut to 200 characters so that it stays readable.
  EXPECT_TRUE(result.standard_output.starts_with(tool_case.output_starts))
      << result.standard_output.substr(0, 200);
}

// The row's name ends the test's name, as in Tools/ToolOutput.IsCheckedAndReported/fix_in_place.
// GoogleTest wants these names unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Tools, ToolOutput, testing::ValuesIn(TOOL_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// A table larger than the memory left, its head no table: the check, which
// reads it as a stream, and the fix, which reads its head alone, finish
// within that memory; the fix refuses, naming why, and changes nothing.
// Under the sanitizers or an emulator the limit would stop their own start.
TEST(ToolOutput, TableLargerThanMemoryIsReported) {
  if (garvo_test::SANITIZED || !garvo_test::EMULATOR.empty()) {
    GTEST_SKIP() << "an address space limit needs the program running natively, unsanitized";
  }
  TemporaryDirectory directory;
  // resize_file needs a file that exists, so an empty one is written first.
  write_file(directory / "big.txt", "");
  // 256 << 20 is 268,435,456 bytes, four times the address space allowed to the runs below. With
  // no line end in it the file is one single line, far beyond the 1,048,576 bytes that the message
  // of --fix names.
  std::filesystem::resize_file(directory / "big.txt", 256 << 20);  // of zero bytes, taking no disk
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string errors;
  };
  // The check ends with 1, its status for warnings, and leaves standard error empty; --fix ends
  // with 2 and gives its refusal there.
  const Case cases[] = {
      {{"big.txt"}, 1, ""},
      {{"--fix", "big.txt"},
       2,
       "garvo-check: big.txt: the table has a line of more than 1,048,576 bytes (its first), which --fix does "
       "not read as meant; the table is left as it was\n"},
  };
  for (const Case& test_case : cases) {
    SCOPED_TRACE(test_case.arguments.front());
    const ProgramResult result = run_converter(
        directory,
        {.arguments = test_case.arguments, .address_space_limit = 64 << 20, .program = GARVO_CHECK_PATH});
    // A program that runs out of memory may be ended by a signal, as an uncaught std::bad_alloc
    // does through SIGABRT, so this tells such an end apart from a wrong status.
    EXPECT_EQ(0, result.signal);
    EXPECT_EQ(test_case.status, result.status);
    EXPECT_EQ(test_case.errors, result.standard_error);
  }
  // Looked at after both runs: neither a temporary file nor a backup, big.txt~, may be left
  // behind.
  EXPECT_EQ(std::vector<std::string>{"big.txt"}, directory.entries());
}

// A value file given to the check on standard input is told as one, as a
// named one is, and the command it suggests reads standard input too.
TEST(ToolOutput, ValueFileOnStandardInputIsToldAsOne) {
  TemporaryDirectory directory;
  write_file(directory / "garvo_data.txt", garvo_test::numbered_lines(0, RECORD_COUNT));
  ASSERT_EQ(0, run_converter(directory).status);
  const ProgramResult result = run_converter(
      directory,
      {.arguments = {"-"}, .program = GARVO_CHECK_PATH, .standard_input = directory / "garvo_data.dat"});
  EXPECT_EQ(2, result.status);
  // The message calls the input "<stdin>" but the command takes "-". For a named file, the
  // other_kind row of STATUS_CASES expects that name in both places.
  EXPECT_EQ(
      "garvo-check: <stdin>: this looks like a value file, not a table: 1,351,680 bytes, with bytes no "
      "text holds; garvo-dump - shows it as a table\n",
      result.standard_error);
  EXPECT_EQ("", result.standard_output);
}

// The three programs' statuses and messages, case by case: one table, as the
// README's exit-status section gives it. "{p}" in a message stands for the
// program's name, "{operands}" for its operands in the usage line.
struct Program {
  const char* path;
  const char* name;
  const char* operands;
};
// The order here is the index used everywhere below: in the arrays of StatusCase, in ProgramCase
// and for the columns of the README's table. A change of order has to be made in all of them.
const Program PROGRAMS[] = {{GARVO_CONVERT_PATH, "garvo-convert", "[TABLE [VALUES]]"},
                            {GARVO_CHECK_PATH, "garvo-check", "[TABLE]"},
                            {GARVO_DUMP_PATH, "garvo-dump", "[VALUES]"}};
// No exit status is negative, so this cannot be mistaken for one a program returned.
constexpr int NOT_A_CASE = -1;

// One row gives up to three tests, one for each program whose status is not NOT_A_CASE.
struct StatusCase {
  const char* name;
  // Must be the exact start of the row's text in the README, as it is looked up by prefix. Several
  // cases may share a row, as "done" and "help" do.
  const char* readme_row;                             // the README table's row that gives these statuses
  std::array<std::vector<std::string>, 3> arguments;  // garvo-convert, garvo-check, garvo-dump
  // This alone decides whether a program is run: the arguments and errors beside a NOT_A_CASE are
  // placeholders that no test reads.
  std::array<int, 3> status;                          // NOT_A_CASE where the case is not the program's
  std::array<std::string, 3> errors;                  // standard error, exactly
  // This and output_starts may be left out of a row; standard output is then captured and may hold
  // anything.
  bool full_disk = false;
  std::string output_starts{};
};

// Filled in by for_program: for garvo-check the first line becomes "Usage: garvo-check [OPTION]...
// [TABLE]".
const std::string USAGE = "Usage: {p} [OPTION]... {operands}\nTry '{p} --help' for more information.\n";

// clang-format off
const StatusCase STATUS_CASES[] = {
    {"done", "done, nothing to tell",
     {{{"garvo_data.txt"}, {"--no-grid-check", "garvo_data.txt"}, {"garvo_data.dat"}}}, {0, 0, 0}, {"", "", ""}},
    {"help", "done, nothing to tell", {{{"--help"}, {"--help"}, {"--help"}}}, {0, 0, 0}, {"", "", ""}, false,
     "Usage: {p} [OPTION]... {operands}\n"},
    {"warnings", "done, with warnings", {{{"five.txt"}, {"--no-grid-check", "five.txt"}, {}}}, {0, 1, NOT_A_CASE},
     {"garvo-convert: five.txt: warning: the table ends after 5 record lines: the remaining 33,787 records "
      "repeat the last (garvo-check five.txt shows where)\n", "", ""}},
    {"not_a_number", "a value that no table can hold (NaN)", {{{}, {}, {"nan.dat"}}}, {NOT_A_CASE, NOT_A_CASE, 1},
     {"", "", "garvo-dump: nan.dat: record 1 (1,1,1) value 1 is not a number; no table can hold it\n"}},
    {"missing_file", "a file missing or unreadable", {{{"missing"}, {"missing"}, {"missing"}}}, {1, 2, 1},
     {"{p}: missing: No such file or directory\n", "{p}: missing: No such file or directory\n",
      "{p}: missing: No such file or directory\n"}},
    {"empty_name", "a file missing or unreadable", {{{""}, {""}, {""}}}, {1, 2, 1},
     {"{p}: '': No such file or directory\n", "{p}: '': No such file or directory\n",
      "{p}: '': No such file or directory\n"}},
    {"directory", "a file missing or unreadable", {{{"folder"}, {"folder"}, {"folder"}}}, {1, 2, 1},
     {"{p}: folder: Is a directory\n", "{p}: folder: Is a directory\n", "{p}: folder: Is a directory\n"}},
    {"other_kind", "a file of the other kind", {{{}, {"garvo_data.dat"}, {"short.dat"}}}, {NOT_A_CASE, 2, 1},
     {"", "garvo-check: garvo_data.dat: this looks like a value file, not a table: 1,351,680 bytes, with bytes no "
      "text holds; garvo-dump garvo_data.dat shows it as a table\n",
      "garvo-dump: short.dat: not a value file: 1,351,679 bytes, not 1,351,680\n"}},
    {"not_fixed", "a table that `--fix` cannot fix", {{{}, {"--no-caret", "--fix", "three_fields.txt"}, {}}},
     {NOT_A_CASE, 2, NOT_A_CASE}, {"", "", ""}},
    {"write_error", "a write error on standard output",
     {{{"garvo_data.txt", "-"}, {"garvo_data.txt"}, {"garvo_data.dat"}}}, {1, 2, 1},
     {"{p}: write error: No space left on device\n", "{p}: write error: No space left on device\n",
      "{p}: write error: No space left on device\n"}, true},
    {"help_write_error", "a write error on standard output", {{{"--help"}, {"--help"}, {"--help"}}}, {1, 2, 1},
     {"{p}: write error: No space left on device\n", "{p}: write error: No space left on device\n",
      "{p}: write error: No space left on device\n"}, true},
    {"unknown_option", "the command line is wrong", {{{"--bogus"}, {"--bogus"}, {"--bogus"}}}, {2, 2, 2},
     {"{p}: unrecognized option '--bogus'\n" + USAGE, "{p}: unrecognized option '--bogus'\n" + USAGE,
      "{p}: unrecognized option '--bogus'\n" + USAGE}},
    {"extra_operand", "the command line is wrong", {{{"a", "b", "extra"}, {"a", "extra"}, {"a", "extra"}}},
     {2, 2, 2}, {"{p}: extra operand 'extra'\n" + USAGE, "{p}: extra operand 'extra'\n" + USAGE,
      "{p}: extra operand 'extra'\n" + USAGE}},
    {"no_backup_without_fix", "the command line is wrong", {{{}, {"--no-backup", "garvo_data.txt"}, {}}},
     {NOT_A_CASE, 2, NOT_A_CASE},
     {"", "{p}: --no-backup goes with --fix, which alone makes a backup\n" + USAGE, ""}},
};
// clang-format on

std::string for_program(std::string text, const Program& program) {
  for (const auto& [mark, value] : {std::pair<std::string, std::string>{"{p}", program.name},
                                    std::pair<std::string, std::string>{"{operands}", program.operands}}) {
    // The search goes on from the start of the text just put in, not from its end. That ends
    // because no program's name or operands contain the mark they replace.
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at)) {
      text.replace(at, mark.size(), value);
    }
  }
  return text;
}

// The README's table cell for a case and a program: the row that starts
// with the case, the column of the program.
std::string readme_status(const std::string& row, std::size_t program) {
  // Static, so the README is read once however many cases ask for a cell.
  static const std::string readme = read_file(GARVO_SOURCE_DIR "/README.md");
  // The line end before the bar ties the match to the start of a line; the first such line is
  // taken.
  const std::size_t start = readme.find("\n| " + row);
  if (start == std::string::npos) {
    // Like "no cell" below, a text that no status equals, so the comparison fails and its message
    // says why.
    return "no row";
  }
  std::string line = readme.substr(start + 1, readme.find('\n', start + 1) - start - 1);
  std::vector<std::string> cells;
  // Starts after the opening bar and takes a cell at each further bar, so "| done | 0 | 1 | 2 |"
  // gives "done", "0", "1" and "2", with nothing after the last bar.
  for (std::size_t at = 1, bar = 0; (bar = line.find('|', at)) != std::string::npos; at = bar + 1) {
    std::string cell = line.substr(at, bar - at);
    // In a blank cell nothing is found, and erasing up to npos empties it. The next line then gets
    // npos + 1, which is 0, and erases nothing more.
    cell.erase(0, cell.find_first_not_of(' '));
    cell.erase(cell.find_last_not_of(' ') + 1);
    cells.push_back(cell);
  }
  // Cell 0 is the case's own text, so the programs' columns start at 1.
  return program + 1 < cells.size() ? cells[program + 1] : "no cell";
}

// Points into STATUS_CASES, which lives as long as the program, so copies of this stay valid.
struct ProgramCase {
  const StatusCase* status_case;
  std::size_t program;
};

// Found by GoogleTest through the type's namespace, so a failure shows "done/garvo-dump" and not
// the bytes of the struct.
void PrintTo(const ProgramCase& test_case, std::ostream* out) {
  *out << test_case.status_case->name << "/" << PROGRAMS[test_case.program].name;
}

// Pairs the rows with the programs they apply to: "done" gives three cases, "not_fixed" only the
// one for garvo-check.
std::vector<ProgramCase> program_cases() {
  std::vector<ProgramCase> cases;
  for (const StatusCase& status_case : STATUS_CASES) {
    for (std::size_t program = 0; program < std::size(PROGRAMS); ++program) {
      if (status_case.status[program] != NOT_A_CASE) {
        cases.push_back({&status_case, program});
      }
    }
  }
  return cases;
}

class ExitStatus : public testing::TestWithParam<ProgramCase> {};

// Holds three things against one another: what the program does, what STATUS_CASES says and what
// the README says. The files are the same for all cases; "missing" is deliberately not among them.
TEST_P(ExitStatus, IsTheReadmesAndItsMessageTheOneForAllThree) {
  const StatusCase& status_case = *GetParam().status_case;
  const std::size_t index = GetParam().program;
  const Program& program = PROGRAMS[index];
  TemporaryDirectory directory;
  write_file(directory / "garvo_data.txt", numbered_lines(0, RECORD_COUNT));
  ASSERT_EQ(0, run_converter(directory).status);
  std::string values = read_file(directory / "garvo_data.dat");
  write_file(directory / "short.dat", values.substr(0, values.size() - 1));
  write_file(directory / "five.txt", numbered_lines(0, 5));
  write_file(directory / "three_fields.txt", "1 2 3\n");
  // The length 4 is needed because the second byte is zero, where a plain C string would end. Read
  // as little-endian the bytes are 0x7FC00001; they replace value 1 of record 1, the place named
  // in the message. The size stays right, so the file is still taken as a value file.
  values.replace(0, 4, "\x01\x00\xC0\x7F", 4);  // a quiet NaN first
  write_file(directory / "nan.dat", values);
  std::filesystem::create_directory(directory / "folder");

  ProgramOptions options{.arguments = status_case.arguments[index], .program = program.path};
  if (status_case.full_disk) {
    options.standard_output = "/dev/full";
  }
  const ProgramResult result = run_converter(directory, options);
  EXPECT_EQ(status_case.status[index], result.status);
  EXPECT_EQ(for_program(status_case.errors[index], program), result.standard_error);
  EXPECT_TRUE(result.standard_output.starts_with(for_program(status_case.output_starts, program)))
      << result.standard_output.substr(0, 200);
  // Compared as text, so the README's cell must hold the bare number and nothing else.
  EXPECT_EQ(std::to_string(status_case.status[index]), readme_status(status_case.readme_row, index));
}

// Gives names such as
// Programs/ExitStatus.IsTheReadmesAndItsMessageTheOneForAllThree/done_garvo_convert.
INSTANTIATE_TEST_SUITE_P(Programs, ExitStatus, testing::ValuesIn(program_cases()), [](const auto& info) {
  std::string name = std::string(info.param.status_case->name) + "_" + PROGRAMS[info.param.program].name;
  std::replace(name.begin(), name.end(), '-', '_');  // a test's name holds no dash
  return name;
});

// Every row of the README's table, and every program's cell in it that
// gives a status, is one of the cases above.
TEST(ExitStatusTable, EveryStatusInTheReadmeIsTested) {
  const std::string readme = read_file(GARVO_SOURCE_DIR "/README.md");
  // Has to match the README to the character, its last line end included, so that the position
  // after it is the start of the first row.
  const std::string heading =
      "\n| case | `garvo-convert` | `garvo-check` | `garvo-dump` |\n|---|---|---|---|\n";
  const std::size_t table = readme.find(heading);
  // Without the heading the sum below would wrap round and start the loop at a meaningless place.
  ASSERT_NE(std::string::npos, table);
  int rows = 0;
  // Goes from line to line and stops at the first that does not start with "| ", which ends the
  // table.
  for (std::size_t at = table + heading.size(); readme.compare(at, 2, "| ") == 0;
       at = readme.find('\n', at) + 1, ++rows) {
    // The text of the row's first cell, without the bar and blanks around it.
    const std::string row = readme.substr(at + 2, readme.find(" |", at + 2) - at - 2);
    for (std::size_t program = 0; program < std::size(PROGRAMS); ++program) {
      const std::string cell = readme_status(row, program);
      const bool tested =
          std::any_of(std::begin(STATUS_CASES), std::end(STATUS_CASES), [&](const StatusCase& c) {
            return row.starts_with(c.readme_row) && c.status[program] != NOT_A_CASE;
          });
      // Fails both ways: for a status in the README that no case tests, and for a case whose cell
      // in the README is blank.
      EXPECT_EQ(!cell.empty(), tested) << row << " / " << PROGRAMS[program].name;
    }
  }
  std::vector<std::string> case_rows;
  for (const StatusCase& status_case : STATUS_CASES) {
    case_rows.emplace_back(status_case.readme_row);
  }
  // std::unique drops only neighbouring duplicates, so equal rows must first be brought together.
  // "done, nothing to tell", given by two cases, then counts once, as it does in the README.
  std::sort(case_rows.begin(), case_rows.end());
  EXPECT_EQ(std::unique(case_rows.begin(), case_rows.end()) - case_rows.begin(), rows);
}

// The example's generator answers --help and takes no other option for a
// file name; its messages name it.
TEST(ExampleGenerator, HelpAndOptionsMakeNoFile) {
  TemporaryDirectory directory;
  const ProgramResult help =
      run_converter(directory, {.arguments = {"--help"}, .program = GARVO_MAKE_EXAMPLE_INPUT_PATH});
  EXPECT_EQ(0, help.status);
  EXPECT_TRUE(help.standard_output.starts_with("Usage: make-example-input OUTPUT\n")) << help.standard_output;
  // An option it does not know is a wrong command line: status 2 and the usage on standard error,
  // where --help gives 0 and prints it on standard output.
  const ProgramResult option =
      run_converter(directory, {.arguments = {"--bogus"}, .program = GARVO_MAKE_EXAMPLE_INPUT_PATH});
  EXPECT_EQ(2, option.status);
  EXPECT_EQ("Usage: make-example-input OUTPUT\n", option.standard_error);
  // The folder "missing" does not exist, so the output cannot be opened: status 1, with the
  // system's reason.
  const ProgramResult unwritable = run_converter(
      directory, {.arguments = {"missing/table.txt"}, .program = GARVO_MAKE_EXAMPLE_INPUT_PATH});
  EXPECT_EQ(1, unwritable.status);
  EXPECT_EQ("make-example-input: missing/table.txt: No such file or directory\n", unwritable.standard_error);
  // After all three runs: no file named "--help" or "--bogus" was made, nor the missing folder.
  EXPECT_TRUE(directory.entries().empty());
}

}  // namespace
