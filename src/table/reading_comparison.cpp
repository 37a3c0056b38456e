#include "table/reading_comparison.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <numeric>
#include <utility>

#include "convert/grid_check.hpp"
#include "convert/table_input.hpp"
#include "host/bit_cast.hpp"

namespace {

// How far from its own place a record's values are looked for: a few lines
// more or fewer, as one stray line or one lost line makes.
constexpr int FURTHEST_SHIFT = 3;

// The reading's records for the value file's records: by the grid points
// the index fields name, the first line naming a point giving it, where the
// grid is checked and the first record names its first point or the records
// name every point once; else in order.
std::vector<int> meant_records(const TableReading& reading, bool grid_check, bool every_point_once,
                               bool& by_index_fields) {
  std::vector<int> meant(static_cast<std::size_t>(RECORD_COUNT), -1);
  by_index_fields = grid_check && !reading.records.empty() &&
                    (every_point_once || record_named_by(reading.records.front()) == 0);
  for (std::size_t k = 0; k < reading.records.size(); ++k) {
    if (!by_index_fields) {
      if (k < meant.size()) {
        meant[k] = static_cast<int>(k);
      }
    } else if (const std::optional<int> named = record_named_by(reading.records[k])) {
      int& record = meant[static_cast<std::size_t>(*named)];
      record = record < 0 ? static_cast<int>(k) : record;
    }
  }
  return meant;
}

}  // namespace

bool holds_value(const ReadNumber& number, float value) {
  return number.missing == Missing::none &&
         host::bit_cast<std::uint32_t>(number.value) == host::bit_cast<std::uint32_t>(value);
}

bool holds_values(const ReadRecord& read, const ValueRecord& values) {
  for (std::size_t k = 0; k < values.size(); ++k) {
    if (!holds_value(read[LEADING_FIELD_COUNT + k], values[k])) {
      return false;
    }
  }
  return true;
}

std::optional<RecordComparison> compare_records(const TableReading& reading,
                                                const std::vector<ValueRecord>& converted, bool grid_check) {
  if (std::accumulate(reading.problem_counts.begin(), reading.problem_counts.end(), 0L) > 0) {
    return std::nullopt;
  }
  RecordComparison comparison;
  std::optional<RecordOrder> order = grid_check ? order_of_records(reading) : std::nullopt;
  comparison.meant = meant_records(reading, grid_check, order.has_value(), comparison.by_index_fields);
  if (order && order->first_out_of_place >= 0 && !told_by_the_grid_check(*order)) {
    comparison.other_order = std::move(order);
  }
  comparison.differs.assign(comparison.meant.size(), false);
  comparison.values_differing.assign(comparison.meant.size(), 0);
  for (std::size_t record = 0; record < comparison.meant.size(); ++record) {
    const int meant = comparison.meant[record];
    std::uint16_t& differing = comparison.values_differing[record];
    if (meant < 0 || record >= converted.size()) {
      differing = (1U << VALUE_FIELD_COUNT) - 1;
    } else {
      const ReadRecord& read = reading.records[static_cast<std::size_t>(meant)];
      for (std::size_t k = 0; k < VALUE_FIELD_COUNT; ++k) {
        differing |= holds_value(read[LEADING_FIELD_COUNT + k], converted[record][k]) ? 0U : 1U << k;
      }
    }
    comparison.differs[record] = differing != 0;
  }
  if (!reading.records.empty()) {
    comparison.last_line = reading.records.back()[FIELD_COUNT - 1].line;
  }
  return comparison;
}

bool value_differs(const RecordComparison& comparison, int record, int value) {
  return (comparison.values_differing[static_cast<std::size_t>(record)] >> value & 1U) != 0;
}

std::optional<int> shift_of(const RecordComparison& comparison, const TableReading& reading,
                            const std::vector<ValueRecord>& converted, int record) {
  const auto at = static_cast<std::size_t>(record);
  if (at >= converted.size()) {
    return std::nullopt;
  }
  // The place the record would have were it given: by order, its own.
  const int meant =
      comparison.meant[at] >= 0 ? comparison.meant[at] : (comparison.by_index_fields ? -1 : record);
  if (meant < 0) {
    return std::nullopt;
  }
  for (int distance = 1; distance <= FURTHEST_SHIFT; ++distance) {
    for (const int shift : {-distance, distance}) {
      const int other = meant + shift;
      if (other >= 0 && other < static_cast<int>(reading.records.size()) &&
          holds_values(reading.records[static_cast<std::size_t>(other)], converted[at])) {
        return shift;
      }
    }
  }
  return std::nullopt;
}
