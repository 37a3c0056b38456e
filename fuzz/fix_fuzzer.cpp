// Any bytes as a table to fix: the fixer either reports errors, or writes a
// table such that the converter reads each field to the value a person reads
// in it, fixing it again changes no byte, and checking it warns of nothing
// but the table's length or values beyond the binary32 range.
#include <unistd.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "reference_scanner.hpp"
#include "table/table_check.hpp"
#include "table/table_fix.hpp"
#include "convert/value_file.hpp"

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

// The fields of each line of a fixed table: two spaces, fields parted by one space.
std::vector<std::vector<std::string>> fields_of(const std::string& text) {
  std::vector<std::vector<std::string>> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) {
    std::vector<std::string> fields;
    std::istringstream words(line);
    for (std::string word; words >> word;) {
      fields.push_back(word);
    }
    lines.push_back(fields);
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string table(reinterpret_cast<const char*>(data), size);
  const FixedTable fixed = fix_table_text(table, "t", 0);
  if (fixed.error_count > 0) {
    return 0;
  }
  if (fix_table_text(fixed.text, "t", 0).text != fixed.text) {
    fail("fixing a fixed table changed it");
  }
  const auto lines = fields_of(fixed.text);
  if (lines.empty()) {
    return 0;
  }
  const std::string values = reference::convert(fixed.text);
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
  std::ofstream(table_path(), std::ios::binary) << fixed.text;
  std::ostringstream report;
  std::ostringstream errors;
  check_table({table_path(), 0, false}, report, errors);
  std::istringstream warnings(report.str());
  for (std::string line; std::getline(warnings, line);) {
    const bool allowed = line.find(": warning: ") == std::string::npos || line.ends_with("[short-table]") ||
                         line.ends_with("[long-table]") || line.ends_with("[out-of-range]");
    if (!allowed) {
      fail("the fixed table checks with: " + line);
    }
  }
  return 0;
}
