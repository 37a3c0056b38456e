// The comparison of a table's two readings: the records the converter
// writes, and the records the table gives as a person reads it. It decides
// which of the checker's findings matter: those where the value file will
// not hold what the table says.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "convert/record_line_scanner.hpp"
#include "table/reading.hpp"
#include "table/record_order.hpp"

struct RecordComparison {
  // For each record of the value file, the reading's record that the table
  // gives it, or -1 where it gives none: where the index fields are
  // compared with the grid and the reading's first record names the grid's
  // first point, or its records name every point once in any order, the one
  // whose index fields name the record's grid point; else the one in the
  // record's place.
  std::vector<int> meant;
  std::optional<RecordOrder> other_order;       // where the records name every point once, out of grid order
  std::vector<bool> differs;                    // the record's values are not those the table gives it
  std::vector<std::uint16_t> values_differing;  // of each record, a bit for each value not the table's
  bool by_index_fields = false;
  std::uint32_t last_line = 0;  // the line of the reading's last number, from 1; 0: none
};

// Nothing where the reading could not read the table as meant, since then
// there is no reading to compare with.
std::optional<RecordComparison> compare_records(const TableReading& reading,
                                                const std::vector<ValueRecord>& converted, bool grid_check);

// Where the converter wrote into `record` the values the table gives
// another record near it: that record's place in the reading less the one
// meant, as when a line more or a line fewer shifts every record after it.
std::optional<int> shift_of(const RecordComparison& comparison, const TableReading& reading,
                            const std::vector<ValueRecord>& converted, int record);

// Whether value `value` of `record` is not the one the table gives it.
bool value_differs(const RecordComparison& comparison, int record, int value);

// Whether the reading's number is this value, bit for bit.
bool holds_value(const ReadNumber& number, float value);

// Whether the reading's record holds these values, bit for bit.
bool holds_values(const ReadRecord& read, const ValueRecord& values);
