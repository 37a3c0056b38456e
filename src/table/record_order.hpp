// The order of a table's records, where their index fields name every grid
// point once: a table written in another loop order's reverse, or pieced
// together from slabs in the wrong order, still says which record each line
// is, and is read by its index fields whatever the order of its lines.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "table/reading.hpp"

// The record of the value file whose grid point the record's index fields
// name, if any.
std::optional<int> record_named_by(const ReadRecord& read);

// A point more than one record names: the first of them gives it.
struct PointNamedTwice {
  int point;
  std::uint32_t first_line;
  std::uint32_t second_line;
};

struct RecordOrder {
  std::vector<int>
      at_point;  // for each record of the value file, the reading's record that names it; -1: none
  int first_out_of_place = -1;  // the first of the reading's records not in its own place; -1: none
  int records_out_of_place = 0;
  bool only_neighbours_swapped = false;  // each record out of place swapped with the next or the one before
  std::string description;               // "in reverse grid order", "... slab a=10 comes before a=2", ...
  // Of a table in another order, the few points named twice or by no
  // record: a line lost or written twice besides the order.
  std::vector<PointNamedTwice> named_twice;
  std::vector<int> not_named;
  bool every_point_once() const { return named_twice.empty() && not_named.empty(); }
};

// Where the reading's records name every grid point exactly once, their
// order; where they name the points in another order than the grid's, all
// but a few once, that order and those few; else nothing.
std::optional<RecordOrder> order_of_records(const TableReading& reading);

// Whether the order is one the line-by-line grid check tells better: lines
// swapped with their neighbours, in a table whose first line names the
// grid's first point.
bool told_by_the_grid_check(const RecordOrder& order);
