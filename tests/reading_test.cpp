// The reading: a table read as a person reads it, one way for the whole
// table, and --fix on it.
#include "table/reading.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <random>
#include <string>

#include "convert/conversion.hpp"
#include "dialect_generator.hpp"
#include "table/table_fix.hpp"

namespace {

// Where no value is lost, the fixed table converts to the grid's values bit
// for bit; where one is missing, --fix refuses at its line.
class DialectTables : public testing::TestWithParam<int> {};

TEST_P(DialectTables, FixGivesTheGridsValuesOrRefusesAtTheMissingValue) {
  const int seed = GetParam();
  std::mt19937 random(static_cast<std::mt19937::result_type>(seed));
  const auto choose = [&random](std::uint32_t below) { return static_cast<std::uint32_t>(random() % below); };
  // Every eighth table is the whole grid, the others a part of it.
  const int records = seed % 8 == 0 ? RECORD_COUNT : 40 + seed * 37 % 700;
  const garvo_test::DialectTable table = garvo_test::dialect_table(choose, records);
  SCOPED_TRACE(table.dialect);
  const FixedTable fixed = fix_table_text(table.bytes, "t", 3);
  SCOPED_TRACE(fixed.description);
  if (table.missing_line) {
    EXPECT_NE(std::string::npos, fixed.errors.find("t:" + std::to_string(*table.missing_line) + ":"))
        << fixed.errors;
    EXPECT_NE(std::string::npos, fixed.errors.find("[missing-value]")) << fixed.errors;
    EXPECT_EQ("", fixed.text);
    return;
  }
  ASSERT_EQ("", fixed.errors);
  const std::vector<ValueRecord> converted = converted_records(fixed.text);
  ASSERT_GE(converted.size(), table.values.size());
  for (std::size_t record = 0; record < table.values.size(); ++record) {
    for (std::size_t value = 0; value < VALUE_FIELD_COUNT; ++value) {
      ASSERT_EQ(std::bit_cast<std::uint32_t>(table.values[record][value]),
                std::bit_cast<std::uint32_t>(converted[record][value]))
          << "record " << record + 1 << ", value " << value + 1;
    }
  }
  EXPECT_EQ(static_cast<long>(table.values.size()), fixed.record_lines);
}

INSTANTIATE_TEST_SUITE_P(Seeds, DialectTables, testing::Range(0, 64));

}  // namespace
