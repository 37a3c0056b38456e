// Any bytes as a table to fix: the fixer either reports errors, counted and
// cut at a limit as they should be, or writes a table such that the
// converter reads each field to the value a person reads in it, fixing it
// again changes no byte, and checking it warns of nothing but the table's
// length or values beyond the binary32 range, with or without a warning
// limit. The fixed table is then written as spreadsheets and other programs
// write tables, and must be fixed back to the same fields (a line the fix
// kept as the person wrote it has the fix's own layout there), each change
// counted; with an error planted in one line, that line alone is named; and
// with a first line as long as one read, fixed so that one read takes it.
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <numeric>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "convert/value_file.hpp"
#include "reference_scanner.hpp"
#include "table/table_check.hpp"
#include "table/table_fix.hpp"
#include "text/diagnostics.hpp"

namespace {

void fail(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::abort();
}

const std::filesystem::path& table_path() {
  static const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("garvo-fix-fuzzer-" + std::to_string(getpid()) + ".txt");
  return path;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) {
    lines.push_back(line);
  }
  return lines;
}

// The fields of each line of a fixed table: two spaces, fields parted by one space.
std::vector<std::vector<std::string>> fields_of(const std::string& text) {
  std::vector<std::vector<std::string>> lines;
  for (const std::string& line : lines_of(text)) {
    std::vector<std::string> fields;
    std::istringstream words(line);
    for (std::string word; words >> word;) {
      fields.push_back(word);
    }
    lines.push_back(fields);
  }
  return lines;
}

// A diagnostic as a report shows it: its message, without its place and
// without the count of those alike it tells of; and that count.
struct Told {
  std::string message;
  long problems = 1;
  bool operator==(const Told&) const = default;
};

// What a report shows of each kind ("[kind]" at the end of a warning or an
// error): each diagnostic, in order; and what its notes say is not shown.
struct KindCounts {
  std::map<std::string, std::vector<Told>> shown;
  std::map<std::string, long> not_shown;
};

long sum_of(const std::vector<Told>& told) {
  long sum = 0;
  for (const Told& diagnostic : told) {
    sum += diagnostic.problems;
  }
  return sum;
}

// A diagnostic's message and how many problems it tells of: one, or as many
// as its message counts ("2,000 lines: ...", "3 times on 2 lines: ...").
Told told_in(const std::string& line) {
  std::size_t at = std::string::npos;
  for (const std::string_view severity : {": error: ", ": warning: "}) {
    if (const std::size_t found = line.find(severity); found != std::string::npos) {
      at = found + severity.size();
      break;
    }
  }
  const std::size_t message = at;
  std::string number;
  for (; at < line.size() && (std::isdigit(static_cast<unsigned char>(line[at])) || line[at] == ','); ++at) {
    number += line[at] == ',' ? "" : std::string(1, line[at]);
  }
  const std::string_view rest = at < line.size() ? std::string_view(line).substr(at) : std::string_view();
  const bool counts = !number.empty() && (rest.starts_with(" lines: ") || rest.starts_with(" times"));
  if (!counts) {
    return {line.substr(message), 1};
  }
  return {std::string(rest.substr(rest.find(": ") + 2)), std::atol(number.c_str())};
}

KindCounts kinds_in(const std::string& report) {
  KindCounts counts;
  for (const std::string& line : lines_of(report)) {
    const std::size_t open = line.rfind('[');
    const bool diagnostic =
        line.find(": warning: ") != std::string::npos || line.find(": error: ") != std::string::npos;
    const std::size_t note = line.find(": note: ");
    const std::size_t close = line.find(']', open);
    if (open == std::string::npos || close == std::string::npos) {
      continue;
    }
    const std::string kind = line.substr(open + 1, close - open - 1);
    if (diagnostic && line.ends_with("]")) {
      counts.shown[kind].push_back(told_in(line));
    } else if (note != std::string::npos && line.find(" not shown (") != std::string::npos) {
      const long more = std::atol(line.c_str() + note + 8);
      if (more <= 0) {
        fail("a note counts no diagnostics: " + line);
      }
      counts.not_shown[kind] = more;
    }
  }
  return counts;
}

// The diagnostics of one kind as a report under a cap tells them where
// those alike are told once: each message at its first place, with the
// problems of all that share it.
std::vector<Told> alike_told_once(const std::vector<Told>& told) {
  std::vector<Told> once;
  for (const Told& diagnostic : told) {
    const auto first = std::find_if(once.begin(), once.end(),
                                    [&diagnostic](const Told& t) { return t.message == diagnostic.message; });
    if (first == once.end()) {
      once.push_back(diagnostic);
    } else {
      first->problems += diagnostic.problems;
    }
  }
  return once;
}

// With `limit`, each kind shows the first of the diagnostics `all` shows, at
// most that many (told once with their count where the report does so for
// those `alike`), and a note counts the problems of the rest, only where
// there are any.
enum class Alike { told_each, told_once };
void expect_cut_at(const std::string& all, const std::string& limited, long limit, Alike alike) {
  const KindCounts every = kinds_in(all);
  const KindCounts cut = kinds_in(limited);
  if (!every.not_shown.empty()) {
    fail("a report without a limit leaves diagnostics out");
  }
  for (const auto& [kind, all_told] : every.shown) {
    const std::vector<Told> told = alike == Alike::told_once ? alike_told_once(all_told) : all_told;
    const std::vector<Told> first(told.begin(),
                                  told.begin() + std::min(static_cast<long>(told.size()), limit));
    const auto noted = cut.not_shown.find(kind);
    if (cut.shown.count(kind) == 0 || cut.shown.at(kind) != first ||
        (noted == cut.not_shown.end() ? 0 : noted->second) != sum_of(told) - sum_of(first)) {
      fail("with a limit of " + std::to_string(limit) + ", " + std::to_string(sum_of(all_told)) + " [" +
           kind + "] are shown or counted wrong:\n" + limited);
    }
  }
  if (cut.shown.size() != every.shown.size() || cut.not_shown.size() > every.shown.size()) {
    fail("a limit brings other kinds:\n" + limited);
  }
}

std::string check_report(std::size_t max_warnings) {
  std::ostringstream report;
  std::ostringstream errors;
  CheckOptions options{table_path(), max_warnings, false};
  options.show_source = false;
  check_table(options, report, errors);
  return report.str();
}

// A fixed table: fixing it again changes nothing, the converter reads the
// values written, and the check warns of nothing else, cut at a limit as it
// should be.
void expect_well_fixed(const std::string& text) {
  const FixedTable again = fix_table_text(text, "t", 0);
  if (again.text != text || !changes_made(again).empty() || again.numbers_rewritten != 0) {
    fail("fixing a fixed table changed it: " + changes_made(again));
  }
  const auto lines = fields_of(text);
  if (lines.empty()) {
    return;
  }
  const std::string values = reference::convert(text);
  for (std::size_t record = 0; record < lines.size() && record < RECORD_COUNT; ++record) {
    for (std::size_t value = 0; value < VALUE_FIELD_COUNT; ++value) {
      const auto meant = read_as_written(lines[record][LEADING_FIELD_COUNT + value]);
      const float written = read_value(values.data() + record * RECORD_SIZE + value * VALUE_SIZE);
      if (!meant || std::bit_cast<std::uint32_t>(*meant) != std::bit_cast<std::uint32_t>(written)) {
        fail("record " + std::to_string(record + 1) + ", value " + std::to_string(value + 1) +
             ": the converter does not read the value written");
      }
    }
  }
  std::ofstream(table_path(), std::ios::binary) << text;
  const std::string report = check_report(0);
  for (const std::string& line : lines_of(report)) {
    const bool allowed = line.find(": warning: ") == std::string::npos || line.ends_with("[short-table]") ||
                         line.ends_with("[long-table]") || line.ends_with("[out-of-range]");
    if (!allowed) {
      fail("the fixed table checks with: " + line);
    }
  }
  expect_cut_at(report, check_report(1), 1, Alike::told_once);
}

// What `fixed` is fixed from, written as a spreadsheet with decimal commas
// writes it, by way of a program that adds a byte-order mark, a comment,
// quotes and Unicode minus signs; and what the fixer must count in it.
struct Rewritten {
  std::string table;
  FixedTable counts;
};

Rewritten as_a_spreadsheet_writes(const std::vector<std::vector<std::string>>& lines) {
  Rewritten written{"\xEF\xBB\xBF% made by 1 program\r\n", {}};
  FixedTable& counts = written.counts;
  counts.byte_order_marks = 1;
  counts.lines_dropped = 1;
  for (const auto& fields : lines) {
    for (std::size_t k = 0; k < fields.size(); ++k) {
      std::string field = fields[k];
      counts.decimal_commas += static_cast<long>(std::count(field.begin(), field.end(), '.'));
      std::replace(field.begin(), field.end(), '.', ',');
      if (field.starts_with("-")) {
        field.replace(0, 1, MINUS_LOOK_ALIKES[0]);
        ++counts.minus_signs_made_plain;
      }
      written.table += (k == 0 ? "\"" : ";\"") + field + "\"";
      ++counts.quoted_fields;
    }
    written.table += "\r\n";
  }
  return written;
}

void expect_counted(const Rewritten& written, const std::string& fixed_text) {
  const FixedTable fixed = fix_table_text(written.table, "t", 0);
  const FixedTable& counts = written.counts;
  if (fixed.error_count != 0 || fields_of(fixed.text) != fields_of(fixed_text)) {
    fail("the table as a spreadsheet writes it is fixed otherwise:\n" + fixed.errors);
  }
  if (fixed.byte_order_marks != counts.byte_order_marks || fixed.lines_dropped != counts.lines_dropped ||
      fixed.decimal_commas != counts.decimal_commas ||
      fixed.minus_signs_made_plain != counts.minus_signs_made_plain ||
      fixed.quoted_fields != counts.quoted_fields || fixed.spaces_made_plain != 0 ||
      fixed.exponents_written_as_e != 0 || fixed.numbers_rewritten != 0) {
    fail("the table as a spreadsheet writes it is counted wrong: " + changes_made(fixed));
  }
}

// The fixed table with CR LF line ends and field 4 of line `bad` made "x":
// that line's error alone.
void expect_error_on_its_line(const std::vector<std::vector<std::string>>& lines, std::size_t bad) {
  std::string table;
  for (std::size_t line = 0; line < lines.size(); ++line) {
    for (std::size_t k = 0; k < lines[line].size(); ++k) {
      table += (k == 0 ? "" : " ") + (line == bad && k == LEADING_FIELD_COUNT ? "x" : lines[line][k]);
    }
    table += "\r\n";
  }
  const FixedTable fixed = fix_table_text(table, "t", 0);
  if (fixed.error_count != 1 || !fixed.errors.starts_with("t:" + std::to_string(bad + 1) + ":") ||
      !fixed.errors.ends_with("[not-a-number]\n")) {
    fail("a field that is no number on line " + std::to_string(bad + 1) + " is reported as:\n" +
         fixed.errors);
  }
}

// The first line with zeros before its numbers, as long as one read: the
// same values, on a line too long by its line feed.
std::string first_line_as_long_as_one_read(std::vector<std::vector<std::string>> lines,
                                           const std::string& fixed_text) {
  constexpr std::size_t ZEROS_A_FIELD = 300;  // well within what the converter reads of a number
  std::size_t length = fixed_text.find('\n');
  for (std::string& field : lines.front()) {
    const std::size_t zeros = std::min(ZEROS_A_FIELD, LINE_BUFFER_SIZE - 1 - length);
    field.insert(field.starts_with("-") || field.starts_with("+") ? 1 : 0, zeros, '0');
    length += zeros;
  }
  std::string table = "  ";
  for (std::size_t k = 0; k < lines.front().size(); ++k) {
    table += (k == 0 ? "" : " ") + lines.front()[k];
  }
  return table + fixed_text.substr(fixed_text.find('\n'));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string table(reinterpret_cast<const char*>(data), size);
  const FixedTable fixed = fix_table_text(table, "t", 0);
  if (fixed.error_count > 0) {
    long shown = 0;
    for (const auto& [kind, told] : kinds_in(fixed.errors).shown) {
      shown += sum_of(told);
    }
    if (shown != fixed.error_count) {
      fail(std::to_string(fixed.error_count) + " errors counted, " + std::to_string(shown) + " shown");
    }
    expect_cut_at(fixed.errors, fix_table_text(table, "t", 1).errors, 1, Alike::told_each);
    return 0;
  }
  expect_well_fixed(fixed.text);
  const auto lines = fields_of(fixed.text);
  if (lines.empty()) {
    return 0;
  }
  expect_counted(as_a_spreadsheet_writes(lines), fixed.text);
  expect_error_on_its_line(lines, size % lines.size());
  if (fixed.text.find('\n') < LINE_BUFFER_SIZE - 1) {
    const FixedTable long_first = fix_table_text(first_line_as_long_as_one_read(lines, fixed.text), "t", 0);
    if (long_first.error_count != 0) {
      fail("a first line with zeros before its numbers gives:\n" + long_first.errors);
    }
    expect_well_fixed(long_first.text);
  }
  return 0;
}
