// A table as the check's front opens it, read once: its head in memory,
// and how much of it is read as a person reads it.
#pragma once

#include <cstddef>
#include <filesystem>
#include <iosfwd>
#include <string>

#include "convert/table_input.hpp"

// A table as a front opens it, read once: its bytes where it is no larger
// than the check reads whole, else the first of them, the rest still to
// come from `input`.
struct OpenedTable {
  TableInput input;
  std::string head;
  bool whole = false;  // `head` holds every byte of the table
};

// Opens the table `path` names (or standard input, for "-") and reads its
// head; returns 0, or reports the failure to `errors` and returns 2.
int open_table(const std::filesystem::path& path, OpenedTable& table, std::ostream& errors);

// What of an opened table is read as a person reads it: the whole table,
// or, where it is larger than that reading takes in memory and time, the
// lines of its head up to the first limit they meet: `limit` then says
// which ("is larger than 25,165,824 bytes").
struct ReadablePart {
  std::size_t length = 0;  // of the head
  std::string limit;       // empty: the whole table
};
ReadablePart readable_part(const OpenedTable& table);
