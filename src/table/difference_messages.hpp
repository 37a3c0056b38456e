// The difference messages: where the converter's records differ from the
// table as a person reads it and no finding told why, each run of such
// records in one warning, named by the shift that made it (shifted-records)
// or by the first value that differs (other-values).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "convert/conversion.hpp"
#include "table/check_kinds.hpp"
#include "table/reading.hpp"
#include "table/reading_comparison.hpp"

// The table as a person reads it, and how the converter's records compare
// with it: a finding is a warning only where a record's values differ.
struct Comparison {
  const TableReading& reading;
  const RecordComparison& records;
  const std::vector<ValueRecord>& converted;
};

// ", and so do the next 2 records" of a run's records after its first,
// ", and so does the next record" of one, nothing of none.
std::string and_so_do_the_next(int more);

// A run of records, from `first` up to `end`, whose values differ.
struct Difference {
  CheckKind kind;
  int first = 0;
  int end = 0;
  std::string message;
};

// The records whose values differ from the table's and that no warning
// `covered`: each run of them with one shift, or none, in one difference.
std::vector<Difference> differences_left(const Comparison& comparison, const std::vector<bool>& covered);
