// Windows: a program started in a console of its own, as a double-click or a
// file dropped on it in Explorer starts it, says what it did or why not and
// waits for Enter before the console closes; started from a prompt it says
// and asks nothing more than when its output is captured. The console is
// one without a window, which wine can make with no display: what wine
// cannot show is the window itself, and Explorer.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "convert/conversion.hpp"
#include "convert/value_file.hpp"
#include "program_runner.hpp"
#include "test_support.hpp"

namespace {

using garvo_test::built_program;
using garvo_test::command_line_word;
using garvo_test::numbered_lines;
using garvo_test::ProgramDirectory;
using garvo_test::ProgramResult;
using garvo_test::run_converter;
using garvo_test::write_file;

const std::string PROMPT = "Press Enter to close this window.";

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start - (end > start && text[end - 1] == '\r' ? 1 : 0)));
  }
  return lines;
}

// The command line as one argument of another command line.
std::wstring quoted_argument(const std::wstring& text) {
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;  // before the next character: doubled only before a quote
  for (const wchar_t c : text) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  return quoted.append(2 * backslashes, L'\\') + L"\"";
}

std::wstring program_command_line(const std::string& program, const std::vector<std::string>& arguments) {
  std::wstring command_line = L"\"" + built_program(program).wstring() + L"\"";
  for (const std::string& argument : arguments) {
    command_line += L" " + command_line_word(argument);
  }
  return command_line;
}

// What a console `width` characters wide shows of the lines: each in rows of
// that width, without the spaces that fill the last row. UTF-8 is counted
// in characters.
std::vector<std::string> console_rows(const std::vector<std::string>& lines, std::size_t width) {
  std::vector<std::string> rows;
  for (const std::string& line : lines) {
    const std::wstring wide = std::filesystem::path(std::u8string(line.begin(), line.end())).wstring();
    for (std::size_t start = 0; start == 0 || start < wide.size(); start += width) {
      const std::u8string row = std::filesystem::path(wide.substr(start, width)).u8string();
      rows.emplace_back(row.begin(), row.end());
    }
  }
  for (std::string& row : rows) {
    row.erase(row.find_last_not_of(' ') + 1);
  }
  return rows;
}

// The launcher's account of the console: its width, then its rows.
std::vector<std::string> shown_rows(const std::string& account, std::size_t& width) {
  std::vector<std::string> rows = lines_of(account);
  width = rows.empty() ? 0 : std::stoul(rows.front());
  if (!rows.empty()) {
    rows.erase(rows.begin());
  }
  return rows;
}

// Runs `command_line` in a console of its own through the launcher, which
// reads the console once `attach_after` exists and types Enter once it
// shows `wait_text`.
ProgramResult run_in_own_console(const ProgramDirectory& directory, const std::string& wait_text,
                                 const std::filesystem::path& attach_after,
                                 const std::wstring& command_line) {
  return run_converter(directory, {.arguments = {wait_text},
                                   .program = "console-launcher.exe",
                                   .raw_arguments = L" " + quoted_argument(attach_after.wstring()) + L" " +
                                                    quoted_argument(command_line)});
}

std::filesystem::path utf8_path(const std::string& name) { return std::u8string(name.begin(), name.end()); }

// The converter, double-clicked and given a dropped table: the same run as
// with its output captured, then the line of what it converted, and the
// question; Enter ends it. The launcher reads the console once the values
// are there: the run has looked at its console long before.
TEST(OwnConsole, ConverterSaysWhatItConvertedAndWaitsForEnter) {
  // The window's text is read back as characters, in which wine's console,
  // showing no colour, keeps a colour code as text: the run is asked for none.
  SetEnvironmentVariableW(L"NO_COLOR", L"1");
  const std::string dropped = "C:\\garvo_data Zoë\\Messung 1.txt";
  struct Case {
    std::vector<std::string> arguments;
    std::string table;
    std::string values;
  };
  const Case cases[] = {
      {{}, "C:\\garvo_data.txt", "C:\\garvo_data.dat"},
      {{dropped}, dropped, "C:\\garvo_data Zoë\\Messung 1.dat"},
  };
  for (const Case& test_case : cases) {
    SCOPED_TRACE(test_case.table);
    ProgramDirectory directory;
    const std::filesystem::path table = utf8_path(test_case.table);
    const std::filesystem::path values = utf8_path(test_case.values);
    std::filesystem::create_directories(table.parent_path());
    write_file(table, numbered_lines(0, 5));
    const ProgramResult captured = run_converter(directory, {.arguments = test_case.arguments});
    ASSERT_EQ(0, captured.status) << captured.standard_error;
    EXPECT_EQ("", captured.standard_output);
    std::filesystem::remove(values);

    const ProgramResult shown = run_in_own_console(
        directory, PROMPT, values, program_command_line("garvo-convert.exe", test_case.arguments));
    EXPECT_EQ("", shown.standard_error);
    EXPECT_EQ(0, shown.status);
    std::vector<std::string> expected = lines_of(captured.standard_error);
    expected.push_back("garvo-convert: converted " + test_case.table + " into " + test_case.values);
    expected.push_back(PROMPT);
    std::size_t width = 0;
    const std::vector<std::string> rows = shown_rows(shown.standard_output, width);
    ASSERT_GT(width, 0U) << shown.standard_output;
    EXPECT_EQ(console_rows(expected, width), rows);
    std::filesystem::remove_all(directory.path() / utf8_path("garvo_data Zoë"));
  }
  SetEnvironmentVariableW(L"NO_COLOR", nullptr);
}

// From a prompt the console is the shell's too: a clean run says nothing and
// asks nothing, and only the shell's own pause waits.
TEST(SharedConsole, CleanRunSaysNothing) {
  ProgramDirectory directory;
  write_file(directory / "garvo_data.txt", numbered_lines(0, RECORD_COUNT));
  const std::string pause = "Press any key to continue";
  const ProgramResult shown = run_in_own_console(
      directory, pause, "", L"cmd.exe /c " + program_command_line("garvo-convert.exe", {}) + L" & pause");
  EXPECT_EQ("", shown.standard_error);
  std::size_t width = 0;
  const std::vector<std::string> screen = shown_rows(shown.standard_output, width);
  ASSERT_EQ(1U, screen.size()) << shown.standard_output;
  EXPECT_TRUE(screen.front().starts_with(pause)) << screen.front();
  EXPECT_EQ(VALUE_FILE_SIZE, std::filesystem::file_size(directory / "garvo_data.dat"));
}

}  // namespace
