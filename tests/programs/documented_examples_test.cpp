// The examples in the README and the manual pages are what the programs
// print: each is run as shown, and its output compared with the text.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "convert/table_input.hpp"
#include "program_runner.hpp"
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

ProgramResult convert(const TemporaryDirectory& directory, std::vector<std::string> arguments) {
  return run_converter(directory, {.arguments = std::move(arguments)});
}

ProgramResult dump(const TemporaryDirectory& directory, std::vector<std::string> arguments) {
  return run_converter(directory, {.arguments = std::move(arguments), .program = GARVO_DUMP_PATH});
}

void write_example_table(const TemporaryDirectory& directory, const std::string& name) {
  ASSERT_EQ(0,
            run_converter(directory, {.arguments = {name}, .program = GARVO_MAKE_EXAMPLE_INPUT_PATH}).status);
}

// A spreadsheet's table: tab-separated, CR LF line ends.
std::string spreadsheet_table() {
  std::string spreadsheet;
  for (int record = 0; record < RECORD_COUNT; ++record) {
    const GridPoint point = grid_point(record);
    spreadsheet.append(std::to_string(point.a)).append("\t").append(std::to_string(point.b));
    spreadsheet.append("\t").append(std::to_string(point.c));
    spreadsheet.append("\t1.5\t-2.25e-3\t3\t4\t5\t6\t7\t8\t9\t10\r\n");
  }
  return spreadsheet;
}

std::string first_lines(const std::string& text, int count) {
  std::size_t end = 0;
  for (int line = 0; line < count && end != std::string::npos; ++line) {
    end = text.find('\n', end == 0 && line == 0 ? 0 : end + 1);
  }
  return text.substr(0, end == std::string::npos ? end : end + 1);
}

// A manual page's example output after `$ command`, up to the next command
// or the example's end, with the roff escapes undone. A manual page wraps
// long lines, so the text is compared with every run of white space as one
// space; a last line `...` stands for output the page leaves out.
struct ManExample {
  std::string words;
  bool shortened = false;
};

std::string words_of(const std::string& text) {
  std::istringstream stream(text);
  std::string words;
  for (std::string word; stream >> word;) {
    words.append(words.empty() ? "" : " ").append(word);
  }
  return words;
}

ManExample man_example(const std::string& page, const std::string& command) {
  std::istringstream source(read_file(std::string(GARVO_SOURCE_DIR "/doc/") + page));
  std::string text;
  bool in_example = false;
  for (std::string line; std::getline(source, line);) {
    line = std::regex_replace(line, std::regex("\\\\-"), "-");
    line = std::regex_replace(line, std::regex("\\\\&"), "");
    if (line == "$ " + command) {
      in_example = true;
    } else if (in_example && (line.starts_with("$ ") || line == ".EE")) {
      break;
    } else if (in_example) {
      text.append(line).append("\n");
    }
  }
  EXPECT_TRUE(in_example) << page << " has no example of " << command;
  ManExample example{words_of(text)};
  if (example.words.ends_with("...")) {
    example.words.erase(example.words.size() - 3);
    example.shortened = true;
  }
  return example;
}

testing::AssertionResult shows(const ManExample& example, const std::string& output) {
  std::string words = words_of(output);
  if (example.shortened) {
    words = words.substr(0, example.words.size());
  }
  if (words == example.words) {
    return testing::AssertionSuccess();
  }
  return testing::AssertionFailure() << "the page shows\n"
                                     << example.words << "\nthe program prints\n"
                                     << words;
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

TEST(ReadmeExamples, TheSpreadsheetTableIsFixedAsTheReadmeShows) {
  TemporaryDirectory directory;
  write_file(directory / "table.txt", spreadsheet_table());
  const ProgramResult as_it_stands = check(directory, {"--no-caret", "table.txt"});
  std::smatch said;
  const std::string summary = as_it_stands.standard_output.substr(
      as_it_stands.standard_output.rfind('\n', as_it_stands.standard_output.size() - 2) + 1);
  ASSERT_TRUE(std::regex_search(README, said, std::regex("which gives ([0-9,]+) warnings as it stands")));
  EXPECT_NE(std::string::npos, summary.find("; " + said[1].str() + " warnings")) << summary;
  const std::string shown = lines_after("$ garvo-check --fix table.txt\n", "```");
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown, check(directory, {"--fix", "table.txt"}).standard_output);
}

// Each of the converter's warnings in the README, from a table of the kind
// the text after it names.
TEST(ReadmeExamples, TheConvertersWarningsAreWhatItPrints) {
  std::string comma_separated;
  std::string fortran;
  for (int k = 0; k < RECORD_COUNT; ++k) {
    std::string commas = garvo_test::numbered_line(k).substr(2);
    std::replace(commas.begin(), commas.end(), ' ', ',');
    comma_separated += commas;
    fortran += garvo_test::grid_line(k, "-1.8702849D+00 2 3 4 5 6 7 8 9 10");
  }
  std::string line_twice;
  for (int k = 0; k < RECORD_COUNT; ++k) {
    line_twice += garvo_test::grid_line(k);
    if (k == 10'000) {
      line_twice += garvo_test::grid_line(k);
    }
  }
  const std::pair<const char*, std::string> tables[] = {{"t.csv", comma_separated},
                                                        {"fortran.txt", fortran},
                                                        {"five.txt", garvo_test::numbered_lines(0, 5)},
                                                        {"twice.txt", line_twice}};
  for (const auto& [name, table] : tables) {
    SCOPED_TRACE(name);
    const std::string prefix = std::string("garvo-convert: ") + name + ": warning: ";
    // Every line the README shows for the table, one after another.
    std::string shown;
    for (std::size_t start = README.find("\n" + prefix); start != std::string::npos;
         start = README.find("\n" + prefix, start + 1)) {
      shown += README.substr(start + 1, README.find('\n', start + 1) - start);
    }
    ASSERT_FALSE(shown.empty());
    TemporaryDirectory directory;
    write_file(directory / name, table);
    EXPECT_EQ(shown, convert(directory, {name}).standard_error);
  }
}

TEST(ReadmeExamples, TheDumpShowsTheExampleAsTheReadmeDoes) {
  TemporaryDirectory directory;
  write_example_table(directory, "garvo_data.txt");
  ASSERT_EQ(0, convert(directory, {}).status);
  const std::string shown = lines_after("$ garvo-dump | head -3\n", "```");
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown, first_lines(dump(directory, {}).standard_output, 3));
}

// A terminal session in the README: each `$ COMMAND` line from
// `first_command` to the end of its block, and what the commands print.
struct Session {
  std::vector<std::string> commands;
  std::string shown;
};

Session readme_session(const std::string& first_command) {
  Session session;
  const std::size_t start = README.find("\n$ " + first_command + "\n");
  if (start == std::string::npos) {
    return session;
  }
  std::istringstream block(README.substr(start + 1, README.find("\n```", start + 1) - start));
  for (std::string line; std::getline(block, line);) {
    if (line.starts_with("$ ")) {
      session.commands.push_back(line.substr(2));
    } else {
      session.shown.append(line).append("\n");
    }
  }
  return session;
}

// The built programs under the names a user types, each a small script that
// starts the program (through the emulator, where the build needs one).
std::filesystem::path program_directory(const TemporaryDirectory& directory) {
  const std::filesystem::path bin = directory / ".bin";
  std::filesystem::create_directory(bin);
  for (const std::filesystem::path program : {GARVO_CONVERT_PATH, GARVO_CHECK_PATH, GARVO_DUMP_PATH}) {
    const std::filesystem::path script = bin / program.filename();
    write_file(script, "#!/bin/sh\nexec " + std::string(garvo_test::EMULATOR) + " '" + program.string() +
                           "' \"$@\"\n");
    std::filesystem::permissions(script, std::filesystem::perms(0755));
  }
  return bin;
}

struct ShellResult {
  int status = -1;
  std::string output;  // standard output and standard error, as a terminal shows them
};

// A command line as a user's shell on this host runs it in `directory`, with
// the built programs first on PATH and the system's own programs after them.
ShellResult run_shell(const TemporaryDirectory& directory, const std::string& command) {
  const std::string script = "cd '" + directory.path().string() + "' && PATH='" +
                             program_directory(directory).string() + "':/usr/bin:/bin && export PATH && (" +
                             command + ") 2>&1";
  ShellResult result;
  FILE* const shell = popen(script.c_str(), "r");
  if (shell == nullptr) {
    return result;
  }
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, shell)) > 0;) {
    result.output.append(buffer, got);
  }
  const int status = pclose(shell);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// Runs every command of the session, each of which must succeed, and
// compares what they print together with what the README shows.
void expect_session(const TemporaryDirectory& directory, const std::string& first_command) {
  const Session session = readme_session(first_command);
  ASSERT_FALSE(session.commands.empty()) << "the README shows no session starting with $ " << first_command;
  std::string printed;
  for (const std::string& command : session.commands) {
    const ShellResult result = run_shell(directory, command);
    EXPECT_EQ(0, result.status) << command << "\n" << result.output;
    printed += result.output;
  }
  EXPECT_EQ(session.shown, printed);
}

TEST(ReadmeExamples, TheOpeningSessionChecksConvertsAndReadsTheExample) {
  TemporaryDirectory directory;
  write_example_table(directory, "run7.txt");
  expect_session(directory, "garvo-check run7.txt");
}

// The README's C++ program, saved under the name its first line gives.
std::string write_cpp_reader(const TemporaryDirectory& directory) {
  const std::string program = lines_after("```cpp\n", "```");
  std::smatch named;
  if (!std::regex_search(program, named, std::regex("^// ([a-z_]+\\.cpp):"))) {
    return {};
  }
  write_file(directory / named[1].str(), program);
  return named[1];
}

TEST(ReadmeExamples, TheCppReaderBuildsAndReadsTheExample) {
  TemporaryDirectory directory;
  ASSERT_FALSE(write_cpp_reader(directory).empty()) << "the README's C++ program does not name its file";
  write_example_table(directory, "garvo_data.txt");
  ASSERT_EQ(0, convert(directory, {}).status);
  expect_session(directory, "c++ -std=c++20 -o read-values read_values.cpp && ./read-values");
}

// The program checks its read: a missing file, or one a byte short or long
// of a value file, is refused with a line saying so, and nothing printed
// as values.
TEST(ReadmeExamples, TheCppReaderRefusesWhatIsNoWholeValueFile) {
  TemporaryDirectory directory;
  const std::string source = write_cpp_reader(directory);
  ASSERT_FALSE(source.empty());
  ASSERT_EQ(0, run_shell(directory, "c++ -std=c++20 -o read-values " + source).status);
  write_example_table(directory, "garvo_data.txt");
  ASSERT_EQ(0, convert(directory, {}).status);
  const std::string value_file = read_file(directory / "garvo_data.dat");
  const struct {
    std::string bytes;
    const char* says;
  } cases[] = {
      {{}, "garvo_data.dat: cannot be opened\n"},
      {value_file.substr(0, value_file.size() - 1), "garvo_data.dat: not a value file of 1,351,680 bytes\n"},
      {value_file + "x", "garvo_data.dat: not a value file of 1,351,680 bytes\n"},
      {value_file + value_file, "garvo_data.dat: not a value file of 1,351,680 bytes\n"},
  };
  for (const auto& [bytes, says] : cases) {
    SCOPED_TRACE(bytes.size());
    std::filesystem::remove(directory / "garvo_data.dat");
    if (!bytes.empty()) {
      write_file(directory / "garvo_data.dat", bytes);
    }
    const ShellResult result = run_shell(directory, "./read-values");
    EXPECT_EQ(1, result.status);
    EXPECT_EQ(says, result.output);
  }
}

TEST(ManPageExamples, GarvoCheck) {
  TemporaryDirectory directory;
  write_example_table(directory, "garvo_data.txt");
  EXPECT_TRUE(shows(man_example("garvo-check.1", "garvo-check"), check(directory, {}).standard_output));

  std::string dropped_characters = read_file(directory / "garvo_data.txt");
  dropped_characters.replace(dropped_characters.find('\n') + 1, 2, "12");
  write_file(directory / "table.txt", dropped_characters);
  EXPECT_TRUE(shows(man_example("garvo-check.1", "garvo-check --max-warnings 0 table.txt"),
                    check(directory, {"--max-warnings", "0", "table.txt"}).standard_output));

  write_file(directory / "table.txt", spreadsheet_table());
  EXPECT_TRUE(shows(man_example("garvo-check.1", "garvo-check --fix table.txt"),
                    check(directory, {"--fix", "table.txt"}).standard_output));
}

TEST(ManPageExamples, GarvoConvert) {
  TemporaryDirectory directory;
  write_example_table(directory, "garvo_data.txt");
  EXPECT_TRUE(shows(man_example("garvo-convert.1", "garvo-convert"), convert(directory, {}).standard_output));
  EXPECT_TRUE(shows(man_example("garvo-convert.1", "garvo-dump | head -1"),
                    first_lines(dump(directory, {}).standard_output, 1)));
  write_example_table(directory, "run7.txt");
  EXPECT_TRUE(shows(man_example("garvo-convert.1", "garvo-convert run7.txt"),
                    convert(directory, {"run7.txt"}).standard_output));
  EXPECT_EQ(read_file(directory / "garvo_data.dat"), read_file(directory / "run7.dat"));

  // The warning shown in DIAGNOSTICS, from a comma-separated table.
  std::string comma_separated;
  for (int k = 0; k < RECORD_COUNT; ++k) {
    std::string commas = garvo_test::numbered_line(k).substr(2);
    std::replace(commas.begin(), commas.end(), ' ', ',');
    comma_separated += commas;
  }
  write_file(directory / "t.csv", comma_separated);
  EXPECT_TRUE(shows(man_example("garvo-convert.1", "garvo-convert t.csv"),
                    convert(directory, {"t.csv"}).standard_error));
}

TEST(ManPageExamples, GarvoDump) {
  TemporaryDirectory directory;
  write_example_table(directory, "garvo_data.txt");
  ASSERT_EQ(0, convert(directory, {}).status);
  EXPECT_TRUE(shows(man_example("garvo-dump.1", "garvo-dump | head -1"),
                    first_lines(dump(directory, {}).standard_output, 1)));
}

}  // namespace
