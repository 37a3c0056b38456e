// What the lines past the run's last read hold of the table's records, as
// the reading reads them: a line-length limit may have moved the tail of a
// record onto them, or records that go on over lines may take more lines
// than the run reads.
#pragma once

#include <cstdint>
#include <string>

#include "table/reading.hpp"

struct UnreadRecords {
  // "line 33793 holds the rest of the record of line 33792 (its last 4
  // fields)", "the table's last 16,896 records stand on lines 33793 to
  // 67584, as each record above goes on over lines"; empty where those
  // lines hold none of the grid's records.
  std::string description;
  std::uint32_t after = 0;  // the first line after them, or `first_unread` where there are none
};

// `first_unread`: the first line no read took a character of but the
// dropped ones, from 1, counted as the reading counts lines.
UnreadRecords unread_records(const TableReading& reading, std::uint32_t first_unread);
