// The fuzzer's bytes as the choices of a dialect: the grid written in it,
// then fixed. Where no value is lost, the fixed table converts to the
// grid's values bit for bit, and the check on the table as written warns
// about exactly the records whose values the converter gets wrong; where
// one is missing, --fix refuses at its line.
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "convert/conversion.hpp"
#include "dialect_generator.hpp"
#include "table/table_fix.hpp"
#include "warned_records.hpp"

namespace {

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
  const int records = 1 + static_cast<int>(choose(256)) * 3;
  const garvo_test::DialectTable table = garvo_test::dialect_table(choose, records);
  const FixedTable fixed = fix_table_text(table.bytes, "t", 3);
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
