// The built program, run as a user runs it: with no operand on its fixed
// files, or on the table and value file the user names, telling on standard
// error where the values are not what the table says.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "convert/conversion.hpp"
#include "program_runner.hpp"
#include "reference_scanner.hpp"
#include "test_support.hpp"

#ifndef _WIN32
#include <fcntl.h>
#include <stdlib.h>
#endif

namespace {

using garvo_test::numbered_line;
using garvo_test::numbered_lines;
using garvo_test::numbered_record;
using garvo_test::ProgramDirectory;
using garvo_test::read_file;
using garvo_test::record_at;
using garvo_test::run_converter;
using garvo_test::same_bytes;
using garvo_test::write_file;

// A name as the user types it, in UTF-8.
std::filesystem::path utf8_path(const std::string& name) { return std::u8string(name.begin(), name.end()); }

TEST(EndToEnd, WithoutOperandsConvertsTheFixedFilesSilently) {
  ProgramDirectory directory;
  write_file(directory / "garvo_data.txt", numbered_lines(0, RECORD_COUNT));
  const auto result = run_converter(directory);
  ASSERT_EQ(0, result.status);
  EXPECT_EQ("", result.standard_output);
  EXPECT_EQ("", result.standard_error);
  const std::string output = read_file(directory / "garvo_data.dat");
  ASSERT_EQ(1'351'680U, output.size());
  EXPECT_EQ(numbered_record(0), record_at(output, 0));
  EXPECT_EQ(numbered_record(RECORD_COUNT - 1), record_at(output, RECORD_COUNT - 1));
}

// Writes `table` at `table_name`, runs the program with `arguments`, and
// expects the values at `values_name`, silently.
void expect_converted_as_named(const ProgramDirectory& directory, const std::vector<std::string>& arguments,
                               const std::string& table_name, const std::string& values_name,
                               const std::string& table) {
  const auto table_path = directory.path() / utf8_path(table_name);
  const auto values_path = directory.path() / utf8_path(values_name);
  std::filesystem::create_directories(table_path.parent_path());
  write_file(table_path, table);
  const auto result = run_converter(directory, {.arguments = arguments});
  EXPECT_EQ(0, result.status) << result.standard_error;
  EXPECT_EQ("", result.standard_output);
  EXPECT_EQ("", result.standard_error);
  EXPECT_TRUE(same_bytes(reference::convert(table), read_file(values_path)));
  EXPECT_FALSE(std::filesystem::exists(directory / "garvo_data.dat"));
  // On Windows the directory is the root of drive C, cleared only of the fixed files.
  std::filesystem::remove(table_path);
  std::filesystem::remove(values_path);
}

// The file a table names, made beside it, and the same bytes as the fixed
// files give; a name with a space and a letter outside ASCII opens as typed.
TEST(EndToEnd, ConvertsTheTableItIsGiven) {
  const std::string table = numbered_lines(0, RECORD_COUNT);
  struct Case {
    std::vector<std::string> arguments;
    std::string table;   // where the table is written
    std::string values;  // where the values must appear
  };
  const Case cases[] = {
      {{"run7.txt"}, "run7.txt", "run7.dat"},
      {{"table"}, "table", "table.dat"},
      {{"a.txt", "b.values"}, "a.txt", "b.values"},
      {{"--", "-dashed.txt"}, "-dashed.txt", "-dashed.dat"},
      {{"garvo_data Zoë/Messung 1.txt"}, "garvo_data Zoë/Messung 1.txt", "garvo_data Zoë/Messung 1.dat"},
  };
  for (const Case& test_case : cases) {
    SCOPED_TRACE(test_case.arguments.back());
    ProgramDirectory directory;
    expect_converted_as_named(directory, test_case.arguments, test_case.table, test_case.values, table);
  }
  // As Explorer passes a table dropped on the program: its whole path.
  ProgramDirectory directory;
  const auto dropped = (directory.path() / utf8_path("garvo_data Zoë/Messung 2.txt")).u8string();
  expect_converted_as_named(directory, {std::string(dropped.begin(), dropped.end())},
                            "garvo_data Zoë/Messung 2.txt", "garvo_data Zoë/Messung 2.dat", table);
}

// A table that gives other values than it says: the same value file as
// ever, exit 0, and one warning line for each kind of finding.
TEST(EndToEnd, WarnsWhereTheValuesAreNotWhatTheTableSays) {
  std::string comma_separated;
  std::string fortran;
  for (int k = 0; k < RECORD_COUNT; ++k) {
    std::string line = numbered_line(k);
    std::string commas = line.substr(2);
    std::replace(commas.begin(), commas.end(), ' ', ',');
    comma_separated += commas;
    fortran += garvo_test::grid_line(k, "-1.8702849D+00 2 3 4 5 6 7 8 9 10");
  }
  // The grid with line 10,001 twice.
  std::string line_twice;
  for (int k = 0; k < RECORD_COUNT; ++k) {
    line_twice += garvo_test::grid_line(k);
    if (k == 10'000) {
      line_twice += garvo_test::grid_line(k);
    }
  }
  const std::string hint = " (garvo-check t.txt shows where)";
  struct Case {
    const char* name;
    std::string table;
    std::vector<std::string> warnings;
  };
  const std::string no_number =
      " a value field that gives no number: its value repeats the line's last number, or is 1";
  const std::string text_after = " a value field whose text goes on after its number: the rest is ignored";
  const Case cases[] = {
      {"comma_separated", comma_separated, {"33,792 record lines have" + no_number}},
      {"fortran", fortran, {"33,792 record lines have" + text_after}},
      {"five_lines",
       numbered_lines(0, 5),
       {"the table ends after 5 record lines: the remaining 33,787 records repeat the last"}},
      {"one_bad_line_of_five",
       numbered_lines(0, 4) + "  1 1 5 1 2 x 4 5 6 7 8 9 10\n",
       {"1 record line has" + no_number,
        "the table ends after 5 record lines: the remaining 33,787 records repeat the last"}},
      // The last line, pushed past the run's last read, is not read.
      {"line_twice",
       line_twice,
       {"from line 10002 on, every record is shifted: line 10002 repeats record (10,16,2)",
        "at least 1 line after the run's last read holds numbers, which the value file does not hold: "
        "the run stops after 33,792 line reads"}},
  };
  for (const Case& test_case : cases) {
    SCOPED_TRACE(test_case.name);
    ProgramDirectory directory;
    write_file(directory / "t.txt", test_case.table);
    const auto result = run_converter(directory, {.arguments = {"t.txt"}});
    EXPECT_EQ(0, result.status);
    std::string expected_errors;
    for (const std::string& warning : test_case.warnings) {
      expected_errors += "garvo-convert: t.txt: warning: " + warning + hint + garvo_test::LINE_END;
    }
    EXPECT_EQ(expected_errors, result.standard_error);
    EXPECT_TRUE(same_bytes(reference::convert(test_case.table), read_file(directory / "t.dat")));
    std::filesystem::remove(directory / "t.txt");
    std::filesystem::remove(directory / "t.dat");
  }
}

// A value file named by the working directory's name for it is replaced
// like any other, run after run: on Windows too, whose replacement call
// wants whole paths.
TEST(EndToEnd, ReplacesAValueFileNamedRelativeToTheWorkingDirectory) {
  for (const std::string table : {"t.txt", "./t.txt"}) {
    SCOPED_TRACE(table);
    ProgramDirectory directory;
    for (const int first : {0, 7}) {
      const std::string text = numbered_lines(first, 5);
      write_file(directory / "t.txt", text);
      const auto result = run_converter(directory, {.arguments = {table}});
      EXPECT_EQ(0, result.status) << result.standard_error;
      EXPECT_TRUE(same_bytes(reference::convert(text), read_file(directory / "t.dat")));
    }
    std::filesystem::remove(directory / "t.txt");
    std::filesystem::remove(directory / "t.dat");
  }
}

// Warnings written to a file hold no colour code unless asked for: on
// Windows too, where a file is no console whose mode could be turned on.
TEST(EndToEnd, ColoursWarningsInAFileOnlyWhenAsked) {
  ProgramDirectory directory;
  write_file(directory / "t.txt", numbered_lines(0, 5));
  const std::string message =
      " the table ends after 5 record lines: the remaining 33,787 records repeat the last (garvo-check t.txt "
      "shows where)" +
      garvo_test::LINE_END;
  const auto plain = run_converter(directory, {.arguments = {"t.txt"}});
  EXPECT_EQ("garvo-convert: t.txt: warning:" + message, plain.standard_error);
  const auto coloured = run_converter(directory, {.arguments = {"--color=always", "t.txt"}});
  EXPECT_EQ("\x1b[01mgarvo-convert: t.txt:\x1b[m \x1b[01;35mwarning:\x1b[m" + message,
            coloured.standard_error);
  std::filesystem::remove(directory / "t.txt");
  std::filesystem::remove(directory / "t.dat");
}

// Mistakes in the command line open no file at all.
TEST(EndToEnd, RefusesAWrongCommandLine) {
  struct Case {
    std::vector<std::string> arguments;
    std::string first_error_line;
  };
  const Case cases[] = {
      {{"--bogus"}, "garvo-convert: unrecognized option '--bogus'"},
      {{"a.txt", "b.dat", "c"}, "garvo-convert: extra operand 'c'"},
      {{"-"}, "garvo-convert: standard input as TABLE needs VALUES named"},
      {{"garvo_data.dat"},
       "garvo-convert: the default VALUES, TABLE's name with .dat, would replace TABLE itself: "
       "garvo_data.dat; "
       "name VALUES"},
      {{"garvo_data.txt", "./garvo_data.txt"},
       "garvo-convert: VALUES would replace TABLE itself: ./garvo_data.txt"},
  };
  for (const Case& test_case : cases) {
    SCOPED_TRACE(test_case.arguments.front());
    ProgramDirectory directory;
    write_file(directory / "garvo_data.txt", numbered_lines(0, 3));
    write_file(directory / "garvo_data.dat", "earlier");
    const auto result = run_converter(directory, {.arguments = test_case.arguments});
    EXPECT_EQ(2, result.status);
    EXPECT_TRUE(result.standard_error.starts_with(test_case.first_error_line + garvo_test::LINE_END +
                                                  "Usage: garvo-convert"))
        << result.standard_error;
    EXPECT_EQ("earlier", read_file(directory / "garvo_data.dat"));
    EXPECT_EQ((std::vector<std::string>{"garvo_data.dat", "garvo_data.txt"}), directory.entries());
  }
}

TEST(EndToEnd, AnswersHelpAndVersion) {
  ProgramDirectory directory;
  const auto help = run_converter(directory, {.arguments = {"--help", "other.txt"}});
  EXPECT_EQ(0, help.status);
  EXPECT_TRUE(help.standard_output.starts_with("Usage: garvo-convert [OPTION]... [TABLE [VALUES]]" +
                                               garvo_test::LINE_END))
      << help.standard_output;
  const auto version = run_converter(directory, {.arguments = {"--version"}});
  EXPECT_EQ(0, version.status);
  EXPECT_EQ("garvo-convert " GARVO_TEST_VERSION + garvo_test::LINE_END, version.standard_output);
  EXPECT_TRUE(directory.entries().empty());
}

#ifndef _WIN32
// Standard input and standard output stand for TABLE and VALUES; binary
// values are never sent to a terminal.
TEST(EndToEnd, ReadsStandardInputAndWritesStandardOutput) {
  const std::string table = numbered_lines(0, RECORD_COUNT);
  ProgramDirectory directory;
  write_file(directory / "t.txt", table);
  const auto from_input =
      run_converter(directory, {.arguments = {"-", "v.dat"}, .standard_input = directory / "t.txt"});
  EXPECT_EQ(0, from_input.status) << from_input.standard_error;
  EXPECT_TRUE(same_bytes(reference::convert(table), read_file(directory / "v.dat")));
  const auto to_output = run_converter(directory, {.arguments = {"t.txt", "-"}});
  EXPECT_EQ(0, to_output.status) << to_output.standard_error;
  EXPECT_TRUE(same_bytes(reference::convert(table), to_output.standard_output));

  const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  ASSERT_EQ(0, grantpt(terminal));
  ASSERT_EQ(0, unlockpt(terminal));
  const auto to_terminal =
      run_converter(directory, {.arguments = {"t.txt", "-"}, .standard_output = ptsname(terminal)});
  close(terminal);
  EXPECT_EQ(2, to_terminal.status);
  EXPECT_TRUE(to_terminal.standard_error.starts_with(
      "garvo-convert: the values are binary: standard output must not be a terminal\n"))
      << to_terminal.standard_error;
}
#endif

}  // namespace
