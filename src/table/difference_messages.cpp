/*
 * Walks the converter's records in order and gathers neighbours that differ, are not covered and
 * share one shift into a single difference. differences_left() finds where each run starts and
 * ends; difference_message() words it from the run's first record alone and tells the others as a
 * number. The comparison is only read, and its vectors are indexed by record without a bounds
 * check.
 */
#include "table/difference_messages.hpp"

#include <cstdint>
#include <cstdlib>

#include "convert/grid.hpp"
#include "convert/value_text.hpp"
#include "table/record_order.hpp"
#include "text/diagnostics.hpp"

std::string and_so_do_the_next(int more) {
  if (more == 0) {
    return "";
  }
  return more == 1 ? ", and so does the next record"
                   : ", and so do the next " + grouped(static_cast<std::uint64_t>(more)) + " records";
}

namespace {

// "one record", "2 records" as a shift's size.
std::string shift_words(int shift) {
  const int size = std::abs(shift);
  return size == 1 ? "one record" : std::to_string(size) + " records";
}

// "record 2 (1,1,2) holds the values line 3 gives record 1 (1,1,1), ...".
std::string difference_message(const Comparison& comparison, int record, int end, std::optional<int> shift) {
  const RecordComparison& records = comparison.records;
  const TableReading& reading = comparison.reading;
  // `end` is one past the run, so a run from 4 up to 6 has one more record after its first.
  const int more = end - record - 1;
  const std::string and_more = and_so_do_the_next(more);
  const int meant = records.meant[static_cast<std::size_t>(record)];
  if (shift) {
    // A shift counts from the record the table means for this place, or from the place itself
    // where it means none. With meant 1 and a shift of -1 the values are those of
    // reading.records[0], "record 1 in order". The shift has to keep this index within the records
    // read.
    const int place = (meant >= 0 ? meant : record) + *shift;
    const ReadRecord& given = reading.records[static_cast<std::size_t>(place)];
    const std::string line = std::to_string(given[0].line);
    // Without the index fields to name the record, its place in the
    // table's order does.
    const std::optional<int> given_record = record_named_by(given);
    return record_name(record) +
           (records.by_index_fields ? " holds the values line " + line + " gives " +
                                          (given_record ? record_name(*given_record) : "no grid point")
                                    : " holds the values of line " + line + ", the table's record " +
                                          std::to_string(place + 1) + " in order") +
           and_more + ": a shift of " + shift_words(*shift);
  }
  // Tested only after the shift, because a record the table does not give can still hold another
  // record's values. Past this point `meant` is a usable index.
  if (meant < 0) {
    return record_name(record) + " gets values the table does not give it: " +
           (records.by_index_fields
                ? "no line's index fields name " + grid_indices(record)
                : "read as meant, it holds " + counted(reading.records.size(), "record", "records")) +
           and_more;
  }
  const ReadRecord& given = reading.records[static_cast<std::size_t>(meant)];
  const ValueRecord& written = comparison.converted[static_cast<std::size_t>(record)];
  std::size_t value = 0;
  // Stops at the first value that does not hold, or at the last one untested: the record is known
  // to differ, so if all before it hold, the last is the one to tell. The bound also keeps `value`
  // a valid index below.
  while (value + 1 < written.size() && holds_value(given[LEADING_FIELD_COUNT + value], written[value])) {
    ++value;
  }
  const ReadNumber& number = given[LEADING_FIELD_COUNT + value];
  const std::string value_written = shortest_text(written[value]);
  return record_name(record) + " gets " + value_written + " as value " + std::to_string(value + 1) +
         ", but line " + std::to_string(number.line) + " has " +
         shown_start(reading.text.substr(number.start, number.length)) + " there" + and_more;
}

}  // namespace

std::vector<Difference> differences_left(const Comparison& comparison, const std::vector<bool>& covered) {
  const auto left = [&](int record) {
    return comparison.records.differs[static_cast<std::size_t>(record)] &&
           !covered[static_cast<std::size_t>(record)];
  };
  const auto shift_at = [&](int record) {
    return shift_of(comparison.records, comparison.reading, comparison.converted, record);
  };
  std::vector<Difference> differences;
  for (int record = 0; record < RECORD_COUNT;) {
    if (!left(record)) {
      ++record;
      continue;
    }
    const std::optional<int> shift = shift_at(record);
    int end = record + 1;
    // Two records without a shift compare equal here, so they join in one run too. If records 4, 5
    // and 6 are left with shifts 1, 1 and none, the runs are 4 up to 6 and 6 up to 7.
    while (end < RECORD_COUNT && left(end) && shift_at(end) == shift) {
      ++end;
    }
    differences.push_back({shift ? CheckKind::shifted_records : CheckKind::other_values, record, end,
                           difference_message(comparison, record, end, shift)});
    // Goes on at `end` itself, not after it, as that record may open a run with another shift.
    record = end;
  }
  return differences;
}
