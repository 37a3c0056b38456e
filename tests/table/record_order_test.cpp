// Records whose index fields name every grid point once, in another order
// than the grid's: the check names the order as the cause, once, and --fix
// writes the records in grid order, their lines as they were.
#include "table/record_order.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "convert/conversion.hpp"
#include "convert/grid.hpp"
#include "table/reading.hpp"
#include "table/table_check.hpp"
#include "table/table_fix.hpp"
#include "test_support.hpp"

namespace {

using garvo_test::grid_line;
using garvo_test::numbered_record;

constexpr int SLAB = MIDDLE_COUNT * INNER_COUNT;

// The line of grid point `record`, its values its own (100r+1 to 100r+10).
std::string record_line(int record) {
  std::string values;
  for (const float value : numbered_record(record)) {
    values.append(values.empty() ? "" : " ").append(std::to_string(static_cast<long>(value)));
  }
  return grid_line(record, values);
}

// The table whose k-th line is the line of grid point order[k].
std::string table_in(const std::vector<int>& order) {
  std::string table;
  for (const int record : order) {
    table += record_line(record);
  }
  return table;
}

std::vector<int> grid_order() {
  std::vector<int> order(static_cast<std::size_t>(RECORD_COUNT));
  std::iota(order.begin(), order.end(), 0);
  return order;
}

std::vector<int> reversed() {
  std::vector<int> order = grid_order();
  std::reverse(order.begin(), order.end());
  return order;
}

// The slabs of the first index in the order given, each whole.
std::vector<int> slabs_in(const std::vector<int>& slabs) {
  std::vector<int> order;
  for (const int slab : slabs) {
    for (int k = 0; k < SLAB; ++k) {
      order.push_back(slab * SLAB + k);
    }
  }
  return order;
}

std::vector<int> shuffled_slabs(unsigned seed) {
  std::vector<int> slabs(OUTER_COUNT);
  std::iota(slabs.begin(), slabs.end(), 0);
  std::mt19937 random(seed);
  do {
    std::shuffle(slabs.begin(), slabs.end(), random);
  } while (std::is_sorted(slabs.begin(), slabs.end()));
  return slabs;
}

std::vector<int> shuffled_records(unsigned seed) {
  std::vector<int> order = grid_order();
  std::shuffle(order.begin(), order.end(), std::mt19937(seed));
  return order;
}

std::vector<int> first_index_fastest() {
  std::vector<int> order;
  for (int c = 1; c <= INNER_COUNT; ++c) {
    for (int b = 1; b <= MIDDLE_COUNT; ++b) {
      for (int a = 1; a <= OUTER_COUNT; ++a) {
        order.push_back(grid_record({a, b, c}));
      }
    }
  }
  return order;
}

// Two lines swapped: not a slab order, not a reversal.
std::vector<int> two_swapped(int first, int second) {
  std::vector<int> order = grid_order();
  std::swap(order[static_cast<std::size_t>(first)], order[static_cast<std::size_t>(second)]);
  return order;
}

struct Checked {
  int status;
  std::string report;
};

Checked check(const std::string& table, bool grid_check = true) {
  std::ostringstream report;
  std::ostringstream errors;
  const int status = check_table_text({"t", DEFAULT_MAX_WARNINGS, grid_check}, table, report, errors);
  return {status, report.str() + errors.str()};
}

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

struct OrderCase {
  const char* name;
  std::vector<int> order;
  const char* description;  // how the order departs from the grid's
};

// Under an emulator or the sanitizers, the reversal and the last two alone.
std::vector<OrderCase> order_cases() {
  const std::vector<int> slabs = shuffled_slabs(7);
  const std::size_t first_slab_out = static_cast<std::size_t>(
      std::mismatch(slabs.begin(), slabs.end(), grid_order().begin()).first - slabs.begin());
  static std::string slab_description;
  slab_description =
      "in slabs of the first index joined out of order: slab a=" + std::to_string(slabs[first_slab_out] + 1) +
      " comes before a=" + std::to_string(first_slab_out + 1);
  std::vector<OrderCase> cases = {
      {"reversed", reversed(), "in reverse grid order"},
      {"slab_ten_before_two", slabs_in({0,  9,  1,  2,  3,  4,  5,  6,  7,  8,  10, 11, 12, 13, 14, 15,
                                        16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31}),
       "in slabs of the first index joined out of order: slab a=10 comes before a=2"},
      {"shuffled_slabs", slabs_in(slabs), slab_description.c_str()},
      {"shuffled_records", shuffled_records(11), "out of grid order"},
      {"two_lines_swapped", two_swapped(40, 20'000), "out of grid order: lines 41 and 20001 are swapped"},
      {"first_index_fastest", first_index_fastest(),
       "in another loop order: the first index runs fastest (1 1 1, then 2 1 1)"},
      {"first_two_lines_swapped", two_swapped(0, 1), "out of grid order: lines 1 and 2 are swapped"},
  };
  if (garvo_test::SAMPLED_RUN) {
    cases.erase(cases.begin() + 1, cases.end() - 2);
  }
  return cases;
}

// The reading of each order: every record paired with the point it names,
// the first out of place found, the order told in words.
TEST(RecordOrder, EveryPointOnceInAnotherOrderIsTold) {
  for (const OrderCase& test_case : order_cases()) {
    SCOPED_TRACE(test_case.name);
    const std::optional<RecordOrder> order =
        order_of_records(read_table(table_in(test_case.order), RECORD_COUNT));
    ASSERT_TRUE(order.has_value());
    for (std::size_t k = 0; k < test_case.order.size(); ++k) {
      ASSERT_EQ(static_cast<int>(k), order->at_point[static_cast<std::size_t>(test_case.order[k])]);
    }
    const auto first = std::mismatch(test_case.order.begin(), test_case.order.end(), grid_order().begin());
    EXPECT_EQ(first.first - test_case.order.begin(), order->first_out_of_place);
    EXPECT_TRUE(order->description.starts_with(test_case.description)) << order->description;
    EXPECT_EQ(std::inner_product(test_case.order.begin(), test_case.order.end(), grid_order().begin(), 0,
                                 std::plus<>(), std::not_equal_to<>()),
              order->records_out_of_place);
  }
}

// In grid order there is no order to tell; a point named twice or never,
// or a grid not whole, is not an order at all.
// An order is the records' where they name every point once; or where they
// name the points in another order, all but a few once: a line written
// twice or lost besides, which the order then names. A line lost or twice
// in the grid's order puts the records in no other order, and many points
// amiss are no order.
TEST(RecordOrder, OnlyEveryPointNamedOnceOrAlmostIsAnOrder) {
  const std::optional<RecordOrder> in_grid_order =
      order_of_records(read_table(table_in(grid_order()), RECORD_COUNT));
  ASSERT_TRUE(in_grid_order.has_value());
  EXPECT_EQ(-1, in_grid_order->first_out_of_place);
  EXPECT_EQ(0, in_grid_order->records_out_of_place);
  EXPECT_TRUE(in_grid_order->every_point_once());
  std::vector<int> twice = reversed();
  const int replaced = twice[5];
  twice[5] = twice[6];
  const std::optional<RecordOrder> with_twice = order_of_records(read_table(table_in(twice), RECORD_COUNT));
  ASSERT_TRUE(with_twice.has_value());
  ASSERT_EQ(1U, with_twice->named_twice.size());
  EXPECT_EQ(twice[6], with_twice->named_twice[0].point);
  EXPECT_EQ(6U, with_twice->named_twice[0].first_line);
  EXPECT_EQ(7U, with_twice->named_twice[0].second_line);
  EXPECT_EQ(std::vector<int>{replaced}, with_twice->not_named);
  EXPECT_TRUE(with_twice->description.starts_with("in reverse grid order; ")) << with_twice->description;
  std::vector<int> short_by_one = reversed();
  short_by_one.pop_back();
  const std::optional<RecordOrder> lost = order_of_records(read_table(table_in(short_by_one), RECORD_COUNT));
  ASSERT_TRUE(lost.has_value());
  EXPECT_EQ(std::vector<int>{0}, lost->not_named);
  EXPECT_EQ("in reverse grid order; (1,1,1) is named by no line", lost->description);
  std::vector<int> lost_in_grid_order = grid_order();
  lost_in_grid_order.erase(lost_in_grid_order.begin() + 100);
  std::vector<int> many_lost = reversed();
  many_lost.erase(many_lost.begin() + 100, many_lost.begin() + 120);
  for (const auto& order : {lost_in_grid_order, many_lost}) {
    EXPECT_FALSE(order_of_records(read_table(table_in(order), RECORD_COUNT)).has_value());
  }
}

// A table in another order with a point named twice checks with the order
// and the point named, and the fix refuses, naming them too.
TEST(RecordOrder, APointTwiceInAnotherOrderIsToldAndNotFixed) {
  std::vector<int> order = reversed();
  order[700] = order[701];
  const std::string table = table_in(order);
  const Checked checked = check(table);
  EXPECT_EQ(1, checked.status);
  EXPECT_NE(std::string::npos,
            checked.report.find("the records are in reverse grid order; (32,11,25) is named "
                                "twice, by lines 701 and 702, and (32,11,26) by no line"))
      << checked.report;
  const FixedTable fixed = fix_table_text(table, "t", 10);
  EXPECT_NE(std::string::npos, fixed.errors.find("--fix cannot tell which line gives a point named twice"))
      << fixed.errors;
  EXPECT_EQ(1, fixed.error_count);
}

// The check warns once, at the first line out of place, naming the order;
// the grid check calls no line missing or twice. Without the grid check
// the lines' order is the records', and nothing differs. --fix writes the
// records in grid order, each line as it was, and the converter then
// writes every record's values bit for bit.
TEST(RecordOrder, CheckNamesTheOrderAndFixWritesGridOrder) {
  const std::string in_grid_order = table_in(grid_order());
  const std::vector<ValueRecord> meant = converted_records(in_grid_order);
  for (const OrderCase& test_case : order_cases()) {
    SCOPED_TRACE(test_case.name);
    const std::string table = table_in(test_case.order);
    const Checked checked = check(table);
    EXPECT_EQ(1, checked.status) << checked.report;
    // At the first index field of the first line out of place.
    const auto first = std::mismatch(test_case.order.begin(), test_case.order.end(), grid_order().begin());
    const std::string first_line = record_line(*first.first);
    const std::string line = "t:" + std::to_string(first.first - test_case.order.begin() + 1) + ":" +
                             std::to_string(first_line.find_first_not_of(' ') + 1) + ":";
    EXPECT_EQ(1U, count_of(checked.report, ": warning: ")) << checked.report;
    const std::size_t warning = checked.report.find("\n" + line);
    ASSERT_NE(std::string::npos, warning) << checked.report;
    const std::string warning_line =
        checked.report.substr(warning + 1, checked.report.find('\n', warning + 1) - warning - 1);
    EXPECT_NE(std::string::npos,
              warning_line.find(": warning: the records are " + std::string(test_case.description)))
        << warning_line;
    EXPECT_TRUE(warning_line.ends_with("[record-order]")) << warning_line;
    EXPECT_EQ(std::string::npos, checked.report.find("grid indices are not checked")) << checked.report;

    const Checked without_grid = check(table, false);
    EXPECT_EQ(0, without_grid.status) << without_grid.report;

    const FixedTable fixed = fix_table_text(table, "t", 0);
    EXPECT_EQ(0, fixed.error_count) << fixed.errors;
    EXPECT_EQ(in_grid_order, fixed.text);
    EXPECT_EQ(RECORD_COUNT, fixed.lines_kept);
    EXPECT_NE(std::string::npos, changes_made(fixed).find(" put in grid order")) << changes_made(fixed);
    EXPECT_TRUE(converted_records(fixed.text) == meant);
    EXPECT_EQ(table, fix_table_text(table, "t", 0, false, false, RestOfTable::in_text, false).text);
  }
}

// Neighbours swapped in a table whose first line names 1 1 1: the grid
// check tells each swap, as it always has, and --fix puts them back.
TEST(RecordOrder, NeighboursSwappedAreToldByTheGridCheck) {
  std::vector<int> order = grid_order();
  std::swap(order[100], order[101]);
  std::swap(order[5'000], order[5'001]);
  const std::string table = table_in(order);
  const Checked checked = check(table);
  EXPECT_EQ(1, checked.status) << checked.report;
  EXPECT_EQ(2U, count_of(checked.report, "[grid-index]\n")) << checked.report;
  EXPECT_EQ(std::string::npos, checked.report.find("[record-order]")) << checked.report;
  const FixedTable fixed = fix_table_text(table, "t", 0);
  EXPECT_EQ(table_in(grid_order()), fixed.text);
  EXPECT_EQ(4, fixed.records_put_in_grid_order);
}

}  // namespace
