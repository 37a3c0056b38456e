// The command lines the programs share: options with and without a value,
// the operands, the GNU conventions (--help and --version answer at once,
// "--" ends the options), and how an operand is named back to the person.
#include "programs/command_line.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "host/operands.hpp"
#include "programs/check_command.hpp"

namespace {

// A command line without the program's name, and what reading it must give. An empty `mistake`
// means none is told.
struct CommandLineCase {
  const char* name;
  std::vector<const char*> arguments;
  std::vector<std::string> operands;
  std::vector<std::string_view> flags;
  std::vector<std::pair<std::string_view, std::string>> values;
  std::string mistake;
  bool help = false;
};

// GoogleTest finds this by its argument's type and shows the case's name in messages, where it
// would otherwise dump the struct's bytes.
void PrintTo(const CommandLineCase& test_case, std::ostream* out) { *out << test_case.name; }

// Reading ends at the first mistake or at --help, whichever comes first, as the last two rows
// show. "--color=" and a last "--color" both give an empty value, so it is for the program to
// refuse it.
const CommandLineCase COMMAND_LINE_CASES[] = {
    {"nothing", {}, {}, {}, {}, ""},
    {"operands", {"a.txt", "b.dat"}, {"a.txt", "b.dat"}, {}, {}, ""},
    {"flag", {"--fix", "a.txt"}, {"a.txt"}, {"--fix"}, {}, ""},
    {"value_after_the_option", {"--color", "never"}, {}, {}, {{"--color", "never"}}, ""},
    {"value_after_an_equals_sign", {"--color=always"}, {}, {}, {{"--color", "always"}}, ""},
    {"empty_value", {"--color="}, {}, {}, {{"--color", ""}}, ""},
    {"value_missing_at_the_end", {"--color"}, {}, {}, {{"--color", ""}}, ""},
    {"each_value_kept_in_order",
     {"--color=auto", "--color", "never"},
     {},
     {},
     {{"--color", "auto"}, {"--color", "never"}},
     ""},
    {"a_lone_dash_is_an_operand", {"-"}, {"-"}, {}, {}, ""},
    {"double_dash_ends_the_options", {"--", "--fix", "-x"}, {"--fix", "-x"}, {}, {}, ""},
    {"unknown_option", {"--fixx"}, {}, {}, {}, "unrecognized option '--fixx'"},
    {"option_that_only_starts_like_one",
     {"--colour=never"},
     {},
     {},
     {},
     "unrecognized option '--colour=never'"},
    {"short_option", {"-f"}, {}, {}, {}, "unrecognized option '-f'"},
    {"extra_operand", {"a", "b", "c"}, {"a", "b"}, {}, {}, "extra operand 'c'"},
    {"mistake_before_help_is_told", {"--bogus", "--help"}, {}, {}, {}, "unrecognized option '--bogus'"},
    {"help_before_a_mistake", {"--help", "--bogus"}, {}, {}, {}, "", true},
};

class ReadCommandLine : public testing::TestWithParam<CommandLineCase> {};

TEST_P(ReadCommandLine, TakesOptionsAndOperandsTheGnuWay) {
  const CommandLineCase& test_case = GetParam();
  // The first element is the program's name, which must not turn up among the operands.
  std::vector<const char*> argv = {"tool"};
  argv.insert(argv.end(), test_case.arguments.begin(), test_case.arguments.end());
  // "--color" takes a value, "--fix" takes none, and two operands are allowed: of "a b c" the
  // first two are kept and c is the mistake.
  const CommandLine command_line =
      read_command_line(static_cast<int>(argv.size()), argv.data(), {"--color"}, {"--fix"}, 2);
  EXPECT_EQ(test_case.mistake, command_line.mistake);
  EXPECT_EQ(test_case.help, command_line.help);
  EXPECT_EQ(test_case.operands, command_line.operands);
  EXPECT_EQ(test_case.flags, command_line.flags);
  EXPECT_EQ(test_case.values, command_line.values);
}

INSTANTIATE_TEST_SUITE_P(Lines, ReadCommandLine, testing::ValuesIn(COMMAND_LINE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// Every value is kept in order, and value_of picks the last: auto, then never, gives never. An
// option that was not given yields a null pointer, not an empty string.
TEST(ReadCommandLine, TheLastValueGivenCounts) {
  const char* argv[] = {"tool", "--color=auto", "--color", "never"};
  const CommandLine command_line = read_command_line(4, argv, {"--color"}, {});
  // Fatal on failure, as the next line dereferences the pointer.
  ASSERT_NE(nullptr, command_line.value_of("--color"));
  EXPECT_EQ("never", *command_line.value_of("--color"));
  EXPECT_EQ(nullptr, command_line.value_of("--picture"));
}

// operand_name is for messages and leaves "run 7.txt" bare; as_shell_word gives a word to paste
// into a shell, quoted only where needed.
TEST(OperandNames, AreShownAsGivenAndQuotedForTheShellWhereNeeded) {
  EXPECT_EQ("<stdin>", operand_name(operand_path("-")));
  EXPECT_EQ("''", operand_name(operand_path("")));
  EXPECT_EQ("run 7.txt", operand_name(operand_path("run 7.txt")));
  EXPECT_EQ("data/run7.txt", as_shell_word("data/run7.txt"));
  EXPECT_EQ("'run 7.txt'", as_shell_word("run 7.txt"));
  // A single quote cannot stand inside single quotes, so the word closes them, adds an escaped
  // quote and opens them again: 'it', then \', then 's.txt'.
  EXPECT_EQ("'it'\\''s.txt'", as_shell_word("it's.txt"));
  EXPECT_EQ("''", as_shell_word(""));
  // Unquoted, the shell would put the variable's value here; single quotes keep the dollar sign as
  // it is.
  EXPECT_EQ("'$HOME.txt'", as_shell_word("$HOME.txt"));
}

// Only the starts of the two streams are given, as the usage text and the version run on after
// them.
struct ArgumentsCase {
  std::vector<const char*> arguments;
  int status;
  std::string out_starts;
  std::string errors_starts;
};

// Calls run_check in the test's own process, with string streams for its output. Help and version
// end with 0 and a mistake in the command line with 2, which keeps it apart from the 1 of a table
// with warnings.
TEST(CheckCommandLine, HelpVersionAndMistakes) {
  // The reader accepts a missing value as empty and "many" as it stands; the checker then refuses
  // them, naming what the option needs.
  const ArgumentsCase cases[] = {
      {{"--help"}, 0, "Usage: garvo-check [OPTION]... [TABLE]\n", ""},
      {{"--version"}, 0, "garvo-check ", ""},
      {{"--bogus"}, 2, "", "garvo-check: unrecognized option '--bogus'\n"},
      {{"--max-warnings", "many"}, 2, "", "garvo-check: --max-warnings needs a count, not 'many'\n"},
      {{"a.txt", "b.txt"}, 2, "", "garvo-check: extra operand 'b.txt'\n"},
      {{"a.txt", "--picture"}, 2, "", "garvo-check: --picture needs a file name\n"},
  };
  for (const auto& test_case : cases) {
    std::vector<const char*> argv = {"garvo-check"};
    argv.insert(argv.end(), test_case.arguments.begin(), test_case.arguments.end());
    std::ostringstream out;
    std::ostringstream errors;
    // The first argument labels a failure, so each case must have one.
    EXPECT_EQ(test_case.status, run_check(static_cast<int>(argv.size()), argv.data(), out, errors))
        << test_case.arguments.front();
    EXPECT_TRUE(out.str().starts_with(test_case.out_starts)) << out.str();
    EXPECT_TRUE(errors.str().starts_with(test_case.errors_starts)) << errors.str();
  }
}

}  // namespace
