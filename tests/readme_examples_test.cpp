// The README's examples of garvo-check are what the program prints: each is
// run as the README shows it, and its output compared line for line.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>

#include "program_runner.hpp"
#include "table_input.hpp"
#include "test_support.hpp"

namespace {

using garvo_test::ProgramResult;
using garvo_test::read_file;
using garvo_test::run_converter;
using garvo_test::TemporaryDirectory;
using garvo_test::write_file;

const std::string README = read_file(GARVO_SOURCE_DIR "/README.md");

// The README's lines after `first` up to the next line that starts with
// `until`.
std::string lines_after(const std::string& first, const std::string& until) {
  const std::size_t start = README.find(first);
  if (start == std::string::npos) {
    return {};
  }
  const std::size_t from = start + first.size();
  return README.substr(from, README.find("\n" + until, from) + 1 - from);
}

ProgramResult check(const TemporaryDirectory& directory, std::vector<std::string> arguments) {
  return run_converter(directory, {.arguments = std::move(arguments), .program = GARVO_CHECK_PATH});
}

TEST(ReadmeExamples, TheCheckedTableGivesWhatTheReadmeShows) {
  std::string table = lines_after("$ cat table.txt\n", "$ ");
  ASSERT_FALSE(table.empty());
  // The tab is shown as \t, with a note after the line.
  table = std::regex_replace(table, std::regex(" +\\(\\\\t: a tab\\)"), "");
  table = std::regex_replace(table, std::regex("\\\\t"), "\t");
  TemporaryDirectory directory;
  write_file(directory / "table.txt", table);
  const std::string shown = lines_after("$ garvo-check --no-grid-check table.txt\n", "```");
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown, check(directory, {"--no-grid-check", "table.txt"}).standard_output);
}

// A spreadsheet's table: tab-separated, CR LF line ends.
TEST(ReadmeExamples, TheSpreadsheetTableIsFixedAsTheReadmeShows) {
  std::string spreadsheet;
  for (int record = 0; record < RECORD_COUNT; ++record) {
    const GridPoint point = grid_point(record);
    spreadsheet += std::to_string(point.a) + "\t" + std::to_string(point.b) + "\t" + std::to_string(point.c) +
                   "\t1.5\t-2.25e-3\t3\t4\t5\t6\t7\t8\t9\t10\r\n";
  }
  TemporaryDirectory directory;
  write_file(directory / "table.txt", spreadsheet);
  const ProgramResult as_it_stands = check(directory, {"--no-caret", "table.txt"});
  std::smatch said;
  const std::string summary = as_it_stands.standard_output.substr(
      as_it_stands.standard_output.rfind('\n', as_it_stands.standard_output.size() - 2) + 1);
  ASSERT_TRUE(std::regex_search(README, said, std::regex("which gives ([0-9,]+) warnings as it stands")));
  std::string count = said[1];
  count.erase(std::remove(count.begin(), count.end(), ','), count.end());
  EXPECT_NE(std::string::npos, summary.find("; " + count + " warnings")) << summary;
  const std::string shown = lines_after("$ garvo-check --fix table.txt\n", "```");
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown, check(directory, {"--fix", "table.txt"}).standard_output);
}

}  // namespace
