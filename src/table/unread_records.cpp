#include "table/unread_records.hpp"

#include <algorithm>
#include <cstddef>

#include "convert/conversion.hpp"
#include "text/diagnostics.hpp"

namespace {

std::string line_span(std::uint32_t first, std::uint32_t last) {
  std::string text = first == last ? "line " : "lines ";
  text += std::to_string(first);
  if (last != first) {
    text += " to ";
    text += std::to_string(last);
  }
  return text;
}

// The rest of a record whose first fields were read: "line 33793 holds the
// rest of the record of line 33792 (its last 4 fields)".
std::string rest_of_record(const ReadRecord& record, std::uint32_t first_unread) {
  const auto unread = std::count_if(record.begin(), record.end(),
                                    [&](const ReadNumber& field) { return field.line >= first_unread; });
  std::string text = line_span(first_unread, record.back().line);
  text += record.back().line == first_unread ? " holds" : " hold";
  text += " the rest of the record of line ";
  text += std::to_string(record.front().line);
  text += " (its last ";
  text += counted(static_cast<std::uint64_t>(unread), "field", "fields");
  text += ")";
  return text;
}

// Records wholly on the lines not read: "the table's last 16,896 records
// stand on lines 33793 to 67584", with the records above that go on over
// lines, which take more reads than records.
std::string records_not_read(const std::vector<ReadRecord>& records, std::size_t first, std::size_t end) {
  const auto count = static_cast<std::uint64_t>(end - first);
  std::string text = count == 1 ? "the table's last record stands on "
                                : "the table's last " + grouped(count) + " records stand on ";
  text += line_span(records[first].front().line, records[end - 1].back().line);
  const auto over_lines = static_cast<std::size_t>(
      std::count_if(records.begin(), records.begin() + static_cast<std::ptrdiff_t>(first),
                    [](const ReadRecord& record) { return record.back().line > record.front().line; }));
  if (over_lines == first && first > 0) {
    text += ", as each record above goes on over lines";
  } else if (over_lines > 0) {
    text += ", as ";
    text += counted(over_lines, "record above goes", "records above go");
    text += " on over lines";
  }
  return text;
}

}  // namespace

UnreadRecords unread_records(const TableReading& reading, std::uint32_t first_unread) {
  // The records past the grid's last are no part of the value file: a
  // second table, say.
  const std::vector<ReadRecord>& records = reading.records;
  const std::size_t grid_records = std::min(records.size(), static_cast<std::size_t>(RECORD_COUNT));
  std::size_t next = static_cast<std::size_t>(
      std::find_if(records.begin(), records.begin() + static_cast<std::ptrdiff_t>(grid_records),
                   [&](const ReadRecord& record) { return record.back().line >= first_unread; }) -
      records.begin());
  UnreadRecords unread{{}, first_unread};
  if (next == grid_records) {
    return unread;
  }
  unread.after = records[grid_records - 1].back().line + 1;
  if (records[next].front().line < first_unread) {
    unread.description = rest_of_record(records[next], first_unread);
    ++next;
  }
  if (next < grid_records) {
    if (!unread.description.empty()) {
      unread.description += ", and ";
    }
    unread.description += records_not_read(records, next, grid_records);
  }
  return unread;
}
