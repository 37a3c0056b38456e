// The fuzzer's bytes as the choices of a dialect: the grid written in it,
// then fixed. Where no value is lost, the fixed table converts to the
// grid's values bit for bit, and the check on the table as written warns
// about exactly the records whose values the converter gets wrong; where
// one is missing, --fix refuses at its line. Some choices draw a file that
// holds no record, or the table with one fault on every line, instead: a
// refused fix leaves the file as it was, with no backup. Every report, the
// check's and the fix's, stays within its bound.
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "convert/conversion.hpp"
#include "dialect_generator.hpp"
#include "problem_files.hpp"
#include "table/check_kinds.hpp"
#include "table/table_check.hpp"
#include "table/table_fix.hpp"
#include "warned_records.hpp"

namespace {

// Diagnostics of each kind shown, each with its line and caret.
constexpr std::size_t LIMIT = 3;

// A report tells at most LIMIT diagnostics of each kind, each of three
// lines, and a note on those not shown; then a few lines on the table.
constexpr std::size_t bound(std::size_t kinds) { return kinds * (LIMIT * 3 + 1) + 12; }

void fail(const std::string& what, const std::string& bytes) {
  std::fprintf(stderr, "%s\n%s\n", what.c_str(), bytes.substr(0, 2000).c_str());
  std::abort();
}

std::size_t lines_in(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

std::string read_bytes(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The check's report on `bytes`, and the fix's, each within its bound. A
// fix refused, or with nothing to fix, leaves the file byte for byte and
// makes no backup; `must_refuse`: it is refused.
void expect_short_reports_and_no_change(const std::string& bytes, bool must_refuse) {
  CheckOptions options{"t", LIMIT};
  std::ostringstream report;
  std::ostringstream errors;
  check_table_text(options, bytes, report, errors);
  if (lines_in(report.str()) > bound(CHECK_KIND_COUNT)) {
    fail("the check's report has " + std::to_string(lines_in(report.str())) + " lines:\n" + report.str(),
         bytes);
  }
  const FixedTable fixed = fix_table_text(bytes, "t", LIMIT, true);
  if (lines_in(fixed.errors) > bound(READING_PROBLEM_KIND_COUNT + 1)) {
    fail("the fix's report has " + std::to_string(lines_in(fixed.errors)) + " lines:\n" + fixed.errors,
         bytes);
  }
  if (fixed.error_count == 0 && fixed.record_lines > 0) {
    if (must_refuse) {
      fail("a file of no record is fixed:\n" + fixed.text.substr(0, 2000), bytes);
    }
    return;  // written and proved; the file itself is the power-cut and fault tests' part
  }
  static const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("garvo-dialect-fuzzer-" + std::to_string(getpid()) + ".txt");
  std::filesystem::path backup = path;
  backup += "~";
  std::ofstream(path, std::ios::binary) << bytes;
  std::filesystem::remove(backup);
  options.table = path;
  std::ostringstream out;
  FixedResult result;
  if (fix_table(options, out, errors, result) != 2 || read_bytes(path) != bytes ||
      std::filesystem::exists(backup)) {
    fail("a refused fix changed the file or made a backup:\n" + out.str() + errors.str(), bytes);
  }
}

void fail(const std::string& what, const garvo_test::DialectTable& table, const FixedTable& fixed) {
  std::fprintf(stderr, "%s\n%s\n%s\n%s\n", what.c_str(), table.dialect.c_str(), fixed.description.c_str(),
               fixed.errors.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::size_t next = 0;
  // Each choice takes one byte; past the input's end every choice is the first.
  const auto choose = [&](std::uint32_t below) -> std::uint32_t {
    return next < size ? data[next++] % below : 0;
  };
  const std::uint32_t drawn = choose(8);
  if (drawn == 6) {
    expect_short_reports_and_no_change(garvo_test::no_record_file(choose), true);
    return 0;
  }
  // The fault's choices come first, so that a seed keeps its fault however
  // many choices its dialect takes.
  const std::uint32_t fault[] = {choose(256), choose(256)};
  const int records = 1 + static_cast<int>(choose(256)) * 3;
  const garvo_test::DialectTable table = garvo_test::dialect_table(choose, records);
  if (drawn == 7) {
    std::size_t taken = 0;
    const auto choose_fault = [&](std::uint32_t below) { return fault[taken++ % 2] % below; };
    expect_short_reports_and_no_change(garvo_test::fault_on_every_line(table.bytes, choose_fault), false);
    return 0;
  }
  const FixedTable fixed = fix_table_text(table.bytes, "t", LIMIT);
  if (lines_in(fixed.errors) > bound(READING_PROBLEM_KIND_COUNT + 1)) {
    fail("the fix's report has " + std::to_string(lines_in(fixed.errors)) + " lines", table, fixed);
  }
  if (table.missing_line) {
    if (fixed.errors.find("t:" + std::to_string(*table.missing_line) + ":") == std::string::npos ||
        fixed.errors.find("[missing-value]") == std::string::npos || !fixed.text.empty()) {
      fail("a missing value is not named at its line", table, fixed);
    }
    return 0;
  }
  if (!fixed.errors.empty()) {
    fail("a table without a missing value is not fixed", table, fixed);
  }
  if (const std::string wrong = garvo_test::warned_where_values_differ(table.bytes, table.values);
      !wrong.empty()) {
    fail("the check warns otherwise than the values differ: " + wrong, table, fixed);
  }
  const std::vector<ValueRecord> converted = converted_records(fixed.text);
  if (converted.size() < table.values.size()) {
    fail("the fixed table has too few records", table, fixed);
  }
  for (std::size_t record = 0; record < table.values.size(); ++record) {
    for (std::size_t value = 0; value < VALUE_FIELD_COUNT; ++value) {
      if (std::bit_cast<std::uint32_t>(table.values[record][value]) !=
          std::bit_cast<std::uint32_t>(converted[record][value])) {
        fail("record " + std::to_string(record + 1) + ", value " + std::to_string(value + 1) +
                 " is not the grid's",
             table, fixed);
      }
    }
  }
  return 0;
}
