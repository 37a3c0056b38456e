// garvo-check compares the values the converter writes with the table as a
// person reads it: a place the converter reads otherwise is a warning only
// where a record's values differ, and every record that differs is warned
// about.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "convert/table_input.hpp"
#include "table/table_check.hpp"
#include "test_support.hpp"
#include "warned_records.hpp"

namespace {

using garvo_test::grid_line;
using garvo_test::numbered_record;

// The whole grid, each record's values its own (100r+1 to 100r+10), each
// line made by `line` from the record and its usual line.
std::string grid_table(const std::function<std::string(int, const std::string&)>& line) {
  std::string table;
  for (int record = 0; record < RECORD_COUNT; ++record) {
    std::string values;
    for (const float value : numbered_record(record)) {
      values.append(values.empty() ? "" : " ").append(std::to_string(static_cast<long>(value)));
    }
    table += line(record, grid_line(record, values));
  }
  return table;
}

std::string as_written(int, const std::string& line) { return line; }

// The line over two lines, the first ending after its seventh field.
std::string wrapped(std::string line) {
  std::size_t seventh = 0;
  for (int field = 0; field < 7; ++field) {
    seventh = line.find(' ', line.find_first_not_of(' ', seventh));
  }
  line[seventh] = '\n';
  return line;
}

// Blank lines before each block of the innermost index, as 3-D plotting
// programs write them. Built by appends: g++ 12 warns falsely of "\n" followed by a line.
std::string after_blank_lines(int record, const std::string& line, int blank_lines) {
  std::string text;
  if (record > 0 && record % INNER_COUNT == 0) {
    text.append(static_cast<std::size_t>(blank_lines), '\n');
  }
  return text.append(line);
}

struct ComparisonCase {
  const char* name;
  std::string (*table)();
  int status;
  std::vector<std::string> shown;  // parts of the report
  int missing_record = -1;         // a grid point no line gives
  float fraction = 0;              // added to each value as the lines write it
  float scale = 1;                 // each value as the lines write it, times this
  std::string not_shown = {};      // a part the report must not hold
};

// The line's fields parted by `separator`, each value with ",25" after it.
std::string with_decimal_commas(std::string line, char separator) {
  std::string fields;
  std::istringstream words(line);
  int field = 0;
  for (std::string word; words >> word; ++field) {
    fields.append(fields.empty() ? "" : std::string(1, separator)).append(word);
    if (field >= LEADING_FIELD_COUNT) {
      fields.append(",25");
    }
  }
  return fields.append("\n");
}

// The line's values times 1,000, their thousands parted by `mark`, as a
// locale's number format writes them.
std::string with_thousands_marks(const std::string& line, std::string_view mark) {
  std::string fields;
  std::istringstream words(line);
  int field = 0;
  for (std::string word; words >> word; ++field) {
    if (field >= LEADING_FIELD_COUNT) {
      word += "000";
      for (auto at = static_cast<std::ptrdiff_t>(word.size()) - 3; at > 0; at -= 3) {
        word.insert(static_cast<std::size_t>(at), mark);
      }
    }
    fields.append(fields.empty() ? "  " : " ").append(word);
  }
  return fields.append("\n");
}

// The line as a spreadsheet writes it in CSV: each field quoted, parted by
// commas.
std::string quoted_csv(const std::string& line) {
  std::string fields;
  std::istringstream words(line);
  for (std::string word; words >> word;) {
    fields.append(fields.empty() ? "\"" : ",\"").append(word).append("\"");
  }
  return fields.append("\r\n");
}

// The grid, its first 2,000 lines' fields parted by `first`, the rest's by
// `then`, as a table pieced together from two files.
std::string parted_by(const std::string& first, const std::string& then) {
  return grid_table([&](int record, const std::string& line) {
    std::string fields;
    std::istringstream words(line);
    for (std::string word; words >> word;) {
      fields.append(fields.empty() ? "" : record < 2'000 ? first : then).append(word);
    }
    return fields.append("\n");
  });
}

void PrintTo(const ComparisonCase& test_case, std::ostream* out) { *out << test_case.name; }

// The whole grid as the example writes it.
std::string full() { return grid_table(as_written); }

// The tables are made as each test runs, not as the program starts: listing
// the tests stays quick under an emulator.

const ComparisonCase COMPARISON_CASES[] = {
    // Values exact: notes at most.
    {"as_written", full, 0, {"t: read as: white-space-separated, decimal point '.'\n", "; 0 warnings\n"}},
    {"blank_line_between_blocks",
     [] {
       return grid_table(
           [](int record, const std::string& line) { return after_blank_lines(record, line, 1); });
     },
     0,
     {"; 0 warnings\n"}},
    {"two_blank_lines_between_blocks",
     [] {
       return grid_table(
           [](int record, const std::string& line) { return after_blank_lines(record, line, 2); });
     },
     0,
     {"; 0 warnings\n"}},
    // A table pieced together from two files: tabs part the fields of its
    // first lines, past the lines the dialects are tried on, commas those
    // of the rest.
    {"tabs_then_commas",
     [] { return parted_by("\t", ","); },
     1,
     {"t: read as: white space and commas between fields, decimal point '.'\n"}},
    {"tabs_then_semicolons",
     [] { return parted_by("\t", ";"); },
     1,
     {"t: read as: white space, commas and semicolons between fields, decimal point '.'\n"}},
    {"spaces_then_semicolons",
     [] { return parted_by("  ", "; "); },
     1,
     {"t: read as: white space, commas and semicolons between fields, decimal point '.'\n"}},
    {"footer_line",
     [] { return full() + "end of run 7\n"; },
     0,
     {"a footer line\n", "note: the converter reads the table otherwise in 1 place [long-table]",
      "; 0 warnings\n"}},
    {"fourteenth_column",
     [] { return grid_table([](int, std::string line) { return line.insert(line.size() - 1, " 0"); }); },
     0,
     {"1 column after the 13th",
      "in 33,792 places [extra-fields], but writes the values the table gives there", "; 0 warnings\n"}},
    {"no_final_line_feed",
     [] {
       const std::string table = full();
       return table.substr(0, table.size() - 1);
     },
     0,
     {"; 0 warnings\n"}},
    {"empty_last_line", [] { return full() + "\n"; }, 0, {"; 0 warnings\n"}},
    // Values shifted: the cause at the line where the difference starts.
    {"duplicated_line",
     [] {
       return grid_table(
           [](int record, const std::string& line) { return record == 10001 ? line + line : line; });
     },
     1,
     {"t:10003:3: warning: this line is record 10003 (10,16,4), but its index fields name record 10002 "
      "(10,16,3): record (10,16,3) appears twice [grid-index]"}},
    {"missing_line",
     [] {
       return grid_table([](int record, const std::string& line) { return record == 19998 ? "" : line; });
     },
     1,
     // The last record, repeated, is the table's own again.
     {"t:19999:3: warning:", "a record line is missing before line 19999 [grid-index]",
      "in 1 place [short-table], but writes the values the table gives there"},
     19998},
    {"header_line",
     [] { return "a b c v1 v2 v3 v4 v5 v6 v7 v8 v9 v10\n" + full(); },
     1,
     {"a header line, decimal point '.'\n", "t:1:1: warning: a header line",
      "t:2:3: warning: record 2 (1,1,2) holds the values line 2 gives record 1 (1,1,1), and so do the next "
      "33,790 records: a shift of one record [shifted-records]"}},
    // Each record over two lines: the lines never read hold the table's
    // numbers.
    {"wrapped_records",
     [] { return grid_table([](int, const std::string& line) { return wrapped(line); }); },
     1,
     {"each record over up to 2 lines", "warning: lines from here on are not read"},
     -1,
     0,
     1,
     "[long-table], but writes the values the table gives there"},
    // Half as many records, each over two lines, after a header: the one
    // line the run never reads holds the last record's last numbers.
    {"header_and_half_the_records_wrapped",
     [] {
       const std::string table = grid_table([](int record, const std::string& line) {
         return record < RECORD_COUNT / 2 ? wrapped(line) : "";
       });
       return "a b c v1 v2 v3 v4 v5 v6 v7 v8 v9 v10\n" + table;
     },
     1,
     {"a header line, each record over up to 2 lines",
      "t:33793:3: warning: lines from here on are not read: the run stops after 33,792 line reads (1 line "
      "not read); line 33793 holds the rest of the record of line 33792 (its last 6 fields) [long-table]"},
     -1,
     0,
     1,
     "[long-table], but writes the values the table gives there"},
    // Read otherwise throughout: the cause is the table's reading.
    {"semicolons_and_decimal_commas",
     [] { return grid_table([](int, const std::string& line) { return with_decimal_commas(line, ';'); }); },
     1,
     {"t: read as: semicolon-separated, decimal comma ','\n",
      "; the table is read as semicolon-separated, decimal comma ',', not as the converter reads it"},
     -1,
     0.25F},
    // A thousands mark that looks like a space is read as one, not as a
    // space that parts fields.
    {"narrow_no_break_space_thousands_marks",
     [] {
       return grid_table(
           [](int, const std::string& line) { return with_thousands_marks(line, "\xE2\x80\xAF"); });
     },
     1,
     {"read as: white-space-separated, decimal point '.', thousands mark NARROW NO-BREAK SPACE\n",
      "; the table is read as thousands mark NARROW NO-BREAK SPACE, not as the converter reads it"},
     -1,
     0,
     1000,
     "garvo-check --fix makes it a space"},
    {"quoted_csv_with_a_header",
     [] {
       return "\"a\",\"b\",\"c\",\"v1\",\"v2\",\"v3\",\"v4\",\"v5\",\"v6\",\"v7\",\"v8\",\"v9\",\"v10\"\r\n" +
              grid_table([](int, const std::string& line) { return quoted_csv(line); });
     },
     1,
     {"t: read as: comma-separated, quoted, a header line, decimal point '.'\n",
      "; the table is read as comma-separated, quoted, not as the converter reads it"}},
};

class Comparison : public testing::TestWithParam<ComparisonCase> {};

TEST_P(Comparison, WarnsExactlyWhereTheValuesDiffer) {
  const ComparisonCase& test_case = GetParam();
  const std::string table = test_case.table();
  std::ostringstream report;
  std::ostringstream errors;
  CheckOptions options{"t"};
  options.show_source = false;
  EXPECT_EQ(test_case.status, check_table_text(options, table, report, errors)) << report.str();
  EXPECT_EQ("", errors.str());
  EXPECT_TRUE(report.str().starts_with("t: read as: ")) << report.str();
  for (const std::string& part : test_case.shown) {
    EXPECT_NE(std::string::npos, report.str().find(part)) << part << "\n" << report.str();
  }
  if (!test_case.not_shown.empty()) {
    EXPECT_EQ(std::string::npos, report.str().find(test_case.not_shown)) << report.str();
  }
  std::vector<ValueRecord> meant;
  for (int record = 0; record < RECORD_COUNT; ++record) {
    meant.push_back(record == test_case.missing_record
                        ? garvo_test::all_values(std::numeric_limits<float>::quiet_NaN())
                        : numbered_record(record));
    for (float& value : meant.back()) {
      value = value * test_case.scale + test_case.fraction;
    }
  }
  EXPECT_EQ("", garvo_test::warned_where_values_differ(table, meant));
}

INSTANTIATE_TEST_SUITE_P(Tables, Comparison, testing::ValuesIn(COMPARISON_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
