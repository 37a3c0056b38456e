// garvo-check's diagnostics and garvo-convert's warnings in colour, as
// compilers show theirs: on a terminal (here a pseudo-terminal, as script and tmux give one) unless
// NO_COLOR is set or --color says otherwise, and never in a file or a pipe.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "program_runner.hpp"
#include "programs/check_command.hpp"
#include "table/table_check.hpp"
#include "test_support.hpp"

namespace {

using garvo_test::ProgramOptions;
using garvo_test::ProgramResult;
using garvo_test::TemporaryDirectory;
using garvo_test::write_file;

// A pseudo-terminal whose other end the program writes to.
class PseudoTerminal {
 public:
  // O_NOCTTY keeps the new terminal from becoming the test process's own controlling terminal. The
  // other end can be opened only after grantpt and unlockpt, so the name is taken last; if a step
  // fails, name() stays empty.
  PseudoTerminal() : controller_(posix_openpt(O_RDWR | O_NOCTTY)) {
    if (controller_ >= 0 && grantpt(controller_) == 0 && unlockpt(controller_) == 0) {
      // ptsname may hand back a buffer that its next call overwrites, hence the copy into a string
      // at once.
      name_ = ptsname(controller_);
    }
  }
  ~PseudoTerminal() {
    if (controller_ >= 0) {
      close(controller_);
    }
  }
  // The object owns the descriptor: a copy would close it a second time.
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  const std::string& name() const { return name_; }

  // What the program wrote, once it has ended, with the line ends the
  // terminal made of its line feeds back as they were.
  std::string written() {
    // Without this, read would wait for more once the text is drained while the other end is open
    // or was never opened, as no end of file comes then.
    fcntl(controller_, F_SETFL, O_NONBLOCK);
    std::string text;
    char block[4096];
    // Zero and -1 both end the text: a terminal whose other end is closed may report an error
    // where a pipe would report end of file.
    for (ssize_t got = 0; (got = read(controller_, block, sizeof block)) > 0;) {
      text.append(block, static_cast<std::size_t>(got));
    }
    return std::regex_replace(text, std::regex("\r\n"), "\n");
  }

 private:
  // Negative when no terminal could be had; the destructor then has nothing to close.
  int controller_;
  std::string name_;
};

// Where the stream under test goes: to a pseudo-terminal, or to wherever the runner captures it by
// default.
enum class Output { terminal, file };

// One run of the checker and whether its report must hold colour. Each row needs at least one
// argument, as the test looks at the first to tell a --fix run.
struct ColourCase {
  const char* name;
  std::vector<std::string> arguments;
  Output output;
  std::vector<std::string> environment;
  bool colour;
};

// The bare NO_COLOR entry is not the same as "NO_COLOR=" in the table below, which gives the
// variable an empty value; colour is expected with either, and only "NO_COLOR=1" turns it off.
const std::vector<std::string> COLOUR_TERMINAL = {"TERM=xterm-256color", "NO_COLOR"};

// clang-format off
const ColourCase COLOUR_CASES[] = {
    {"terminal", {"t.txt"}, Output::terminal, COLOUR_TERMINAL, true},
    {"terminal_with_no_color", {"t.txt"}, Output::terminal, {"TERM=xterm-256color", "NO_COLOR=1"}, false},
    {"terminal_with_empty_no_color", {"t.txt"}, Output::terminal, {"TERM=xterm-256color", "NO_COLOR="}, true},
    {"dumb_terminal", {"t.txt"}, Output::terminal, {"TERM=dumb", "NO_COLOR"}, false},
    {"terminal_never", {"--color=never", "t.txt"}, Output::terminal, COLOUR_TERMINAL, false},
    {"terminal_auto", {"--color", "auto", "t.txt"}, Output::terminal, COLOUR_TERMINAL, true},
    {"always_over_no_color", {"--color=always", "t.txt"}, Output::terminal, {"TERM=xterm", "NO_COLOR=1"}, true},
    {"file", {"t.txt"}, Output::file, COLOUR_TERMINAL, false},
    {"file_always", {"--color=always", "t.txt"}, Output::file, COLOUR_TERMINAL, true},
    {"fix_errors_on_a_terminal", {"--fix", "errors.txt"}, Output::terminal, COLOUR_TERMINAL, true},
    {"fix_errors_in_a_file", {"--fix", "errors.txt"}, Output::file, COLOUR_TERMINAL, false},
};
// clang-format on

void PrintTo(const ColourCase& colour_case, std::ostream* out) { *out << colour_case.name; }

// The codes are compared byte for byte: "\x1b[1m" would look the same on a terminal, yet the
// searches below would miss it.
constexpr const char* BOLD = "\x1b[01m";
constexpr const char* MAGENTA = "\x1b[01;35m";
constexpr const char* RED = "\x1b[01;31m";
constexpr const char* GREEN = "\x1b[01;32m";
constexpr const char* PLAIN = "\x1b[m";

// Runs the checker on one case and puts its report into `report`, read from the terminal or from
// the captured output as the case asks. Standard error is captured in both.
ProgramResult run_checker(const TemporaryDirectory& directory, const ColourCase& colour_case,
                          std::string& report) {
  PseudoTerminal terminal;
  ProgramOptions options{.arguments = colour_case.arguments,
                         .program = GARVO_CHECK_PATH,
                         .environment = colour_case.environment};
  if (colour_case.output == Output::terminal) {
    options.standard_output = terminal.name();
  }
  ProgramResult result = garvo_test::run_converter(directory, options);
  // The terminal is read only after the run has ended, so the report must fit in what a terminal
  // buffers: a longer one would leave the program waiting in its write.
  report = colour_case.output == Output::terminal ? terminal.written() : result.standard_output;
  return result;
}

// Carries the parameter for TEST_P only. The plain TESTs named Colour below do not derive from it,
// and the prefix Check keeps the suites apart, as Check/Colour and Colour.
class Colour : public testing::TestWithParam<ColourCase> {};

// In colour, the report is the plain one with the codes around the parts
// that compilers colour; otherwise it holds no code at all.
TEST_P(Colour, IsShownWhereItCanBeSeen) {
  const ColourCase& colour_case = GetParam();
  TemporaryDirectory directory;
  // The x is field 5 and stands in column 11, after two spaces and four fields of two characters
  // each: hence the location t.txt:1:11 below.
  write_file(directory / "t.txt", "  1 1 1 1 x 3 4 5 6 7 8 9 10\n");
  // Three fields make no record: an error for --fix, placed at the start of the line.
  write_file(directory / "errors.txt", "1 2 3\n");
  std::string report;
  const ProgramResult result = run_checker(directory, colour_case, report);
  // An empty report would pass every check for the absence of colour, so it ends the test here.
  ASSERT_FALSE(report.empty()) << result.standard_error;
  EXPECT_EQ("", result.standard_error);

  // The same command in the same directory, without colour, gives the text to compare with. This
  // relies on the first run leaving its table as it was, also under --fix.
  ColourCase plain_case = colour_case;
  plain_case.arguments.push_back("--color=never");  // the last choice stands
  plain_case.output = Output::file;
  std::string plain;
  const ProgramResult plain_result = run_checker(directory, plain_case, plain);
  EXPECT_EQ(plain_result.status, result.status);
  EXPECT_EQ(std::string::npos, plain.find('\x1b'));
  // Takes out each code, parameters or none: "\x1b[01;35mwarning:\x1b[m" becomes "warning:". What
  // is left must be the plain report to the byte.
  EXPECT_EQ(plain, std::regex_replace(report, std::regex("\x1b\\[[0-9;]*m"), "")) << report;

  const bool fixing = colour_case.arguments.front() == "--fix";
  const std::string severity = fixing ? std::string(RED) + "error:" : std::string(MAGENTA) + "warning:";
  const std::string location = fixing ? "errors.txt:1:1:" : "t.txt:1:11:";
  // Bold covers the location with its colons, the severity has its own colour, and the spaces
  // between stay plain. Comparing the search's outcome with `colour` checks both ways: present in
  // colour, absent without.
  const std::string marked = std::string(BOLD) + location + PLAIN + " " + severity + PLAIN + " ";
  // Both say first how they read the table, in plain words.
  EXPECT_EQ(colour_case.colour, report.find(marked) != std::string::npos) << report;
  EXPECT_EQ(colour_case.colour, report.find(std::string(GREEN) + "^" + PLAIN + "\n") != std::string::npos)
      << report;
  // The two searches above know only their own sequences; this one catches any other code.
  if (!colour_case.colour) {
    EXPECT_EQ(std::string::npos, report.find('\x1b')) << report;
  }
}

// The generator makes names such as Check/Colour.IsShownWhereItCanBeSeen/terminal, so case names
// must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Check, Colour, testing::ValuesIn(COLOUR_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// With the fixed table on standard output, the report goes to standard
// error: its colour follows that stream, a file here, not the terminal.
TEST(Colour, FollowsTheStreamTheReportGoesTo) {
  TemporaryDirectory directory;
  write_file(directory / "t.txt", "  1 1 1 1 2 3 4 5 6 7 8 9 10\n");
  PseudoTerminal terminal;
  const ProgramResult result = garvo_test::run_converter(directory, {.arguments = {"--fix", "-"},
                                                                     .program = GARVO_CHECK_PATH,
                                                                     .standard_input = directory / "t.txt",
                                                                     .standard_output = terminal.name(),
                                                                     .environment = COLOUR_TERMINAL});
  // --fix cannot supply the records after the first, so that warning stands and the status is 1,
  // although the table was written.
  EXPECT_EQ(1, result.status);
  EXPECT_EQ("  1 1 1 1 2 3 4 5 6 7 8 9 10\n", terminal.written());
  EXPECT_NE(std::string::npos, result.standard_error.find("<stdin>:2:1: warning: the table ends after"))
      << result.standard_error;
  EXPECT_EQ(std::string::npos, result.standard_error.find('\x1b')) << result.standard_error;
}

// A report written to a string is no terminal's, whatever the process's own
// standard output is: here a terminal that shows colour.
TEST(Colour, NeverGoesIntoAStringOfTheCaller) {
  TemporaryDirectory directory;
  write_file(directory / "t.txt", "  1 1 1 1 x 3 4 5 6 7 8 9 10\n");
  PseudoTerminal terminal;
  const int terminal_end = open(terminal.name().c_str(), O_WRONLY | O_NOCTTY);
  ASSERT_GE(terminal_end, 0);
  // Kept so that the test's own standard output can be put back after the call.
  const int saved_output = dup(STDOUT_FILENO);
  const char* saved_term = std::getenv("TERM");
  // Copied before setenv, which may invalidate what getenv returned. Afterwards the pointer only
  // tells whether the variable was set at all.
  const std::string term = saved_term != nullptr ? saved_term : "";
  setenv("TERM", "xterm", 1);
  const char* saved_no_colour = std::getenv("NO_COLOR");
  const std::string no_colour = saved_no_colour != nullptr ? saved_no_colour : "";
  unsetenv("NO_COLOR");
  // From here until the output is put back there must be no assertion: a failed ASSERT would
  // return with the process still writing to the terminal. The status is therefore kept and
  // checked later.
  dup2(terminal_end, STDOUT_FILENO);
  const std::string path = (directory / "t.txt").string();
  const char* argv[] = {"garvo-check", path.c_str()};
  std::ostringstream report;
  std::ostringstream errors;
  const int status = run_check(2, argv, report, errors);
  dup2(saved_output, STDOUT_FILENO);
  close(saved_output);
  close(terminal_end);
  // A variable that was unset is unset again rather than left empty; NO_COLOR needs no such
  // branch, being unset already.
  saved_term != nullptr ? setenv("TERM", term.c_str(), 1) : unsetenv("TERM");
  if (saved_no_colour != nullptr) {
    setenv("NO_COLOR", no_colour.c_str(), 1);
  }
  EXPECT_EQ(1, status);
  // Shows that the report holds a warning, a part that would be coloured on a terminal.
  EXPECT_NE(std::string::npos, report.str().find(": warning: field 5")) << report.str();
  EXPECT_EQ(std::string::npos, report.str().find('\x1b')) << report.str();
}

// garvo-convert's warnings on standard error take colour by the same rule.
struct ConvertCase {
  const char* name;
  std::vector<std::string> arguments;
  Output errors;
  std::vector<std::string> environment;
  bool colour;
};

const ConvertCase CONVERT_CASES[] = {
    {"terminal", {"five.txt"}, Output::terminal, COLOUR_TERMINAL, true},
    {"terminal_with_no_color", {"five.txt"}, Output::terminal, {"TERM=xterm", "NO_COLOR=1"}, false},
    {"terminal_never", {"--color=never", "five.txt"}, Output::terminal, COLOUR_TERMINAL, false},
    {"file", {"five.txt"}, Output::file, COLOUR_TERMINAL, false},
    {"file_always", {"--color=always", "five.txt"}, Output::file, COLOUR_TERMINAL, true},
};

void PrintTo(const ConvertCase& convert_case, std::ostream* out) { *out << convert_case.name; }

class ConverterColour : public testing::TestWithParam<ConvertCase> {};

TEST_P(ConverterColour, IsShownWhereItCanBeSeen) {
  const ConvertCase& convert_case = GetParam();
  TemporaryDirectory directory;
  write_file(directory / "five.txt", garvo_test::numbered_lines(0, 5));
  PseudoTerminal terminal;
  // No program is named, so the runner starts its default, the converter.
  ProgramOptions options{.arguments = convert_case.arguments, .environment = convert_case.environment};
  if (convert_case.errors == Output::terminal) {
    options.standard_error = terminal.name();
  }
  const ProgramResult result = garvo_test::run_converter(directory, options);
  // A warning does not fail a conversion, whereas the checker ends with 1 on one.
  EXPECT_EQ(0, result.status);
  const std::string errors =
      convert_case.errors == Output::terminal ? terminal.written() : result.standard_error;
  // 33,787 is the 33,792 records of a whole table less the 5 given.
  const std::string plain =
      "garvo-convert: five.txt: warning: the table ends after 5 record lines: the remaining 33,787 records "
      "repeat the last (garvo-check five.txt shows where)\n";
  // Here bold spans the program's name and the file's. The rest is cut from the plain text, from
  // the space before "the table", so the wording is written once.
  const std::string coloured = std::string(BOLD) + "garvo-convert: five.txt:" + PLAIN + " " + MAGENTA +
                               "warning:" + PLAIN + plain.substr(plain.find(" the table"));
  // The whole of standard error is compared, so a stray code or a further message fails too.
  EXPECT_EQ(convert_case.colour ? coloured : plain, errors);
}

INSTANTIATE_TEST_SUITE_P(Convert, ConverterColour, testing::ValuesIn(CONVERT_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
