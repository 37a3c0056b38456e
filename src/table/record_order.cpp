#include "table/record_order.hpp"

#include <array>
#include <cstdlib>

#include "convert/grid.hpp"

namespace {

constexpr int SLAB_SIZE = MIDDLE_COUNT * INNER_COUNT;  // the records of one first index

// Built by appends: g++ 12 warns falsely of a literal + a string.
std::string point_text(int record) {
  const GridPoint point = grid_point(record);
  std::string text = "(";
  text += std::to_string(point.a);
  text += ',';
  text += std::to_string(point.b);
  text += ',';
  text += std::to_string(point.c);
  text += ')';
  return text;
}

// Whether the reading's records run as whole slabs of the first index, each
// in grid order inside, but the slabs in another order.
bool slabs_out_of_order(const std::vector<int>& named) {
  for (std::size_t k = 0; k < named.size(); ++k) {
    const std::size_t offset = k % SLAB_SIZE;
    const int slab_start = named[k - offset];
    if (slab_start % SLAB_SIZE != 0 || named[k] != slab_start + static_cast<int>(offset)) {
      return false;
    }
  }
  return true;
}

// Whether the k-th record names the point `in_order(k)` for every k.
template <typename Order>
bool runs_as(const std::vector<int>& named, Order in_order) {
  for (std::size_t k = 0; k < named.size(); ++k) {
    if (named[k] != in_order(static_cast<int>(k))) {
      return false;
    }
  }
  return true;
}

// The k-th point when the first index runs fastest.
int first_index_fastest(int k) {
  return grid_record(
      {k % OUTER_COUNT + 1, k / OUTER_COUNT % MIDDLE_COUNT + 1, k / (OUTER_COUNT * MIDDLE_COUNT) + 1});
}

// How the order of the reading's records departs from the grid's, at the
// first that is out of place.
std::string order_description(const TableReading& reading, const std::vector<int>& named, int first,
                              int out_of_place) {
  if (runs_as(named, [](int k) { return RECORD_COUNT - 1 - k; })) {
    return "in reverse grid order";
  }
  if (runs_as(named, first_index_fastest)) {
    return "in another loop order: the first index runs fastest (1 1 1, then 2 1 1)";
  }
  if (out_of_place == 2) {
    const auto line_of = [&reading](int record) {
      return std::to_string(reading.records[static_cast<std::size_t>(record)].front().line);
    };
    return "out of grid order: lines " + line_of(first) + " and " +
           line_of(named[static_cast<std::size_t>(first)]) + " are swapped";
  }
  if (slabs_out_of_order(named)) {
    const int slab_here = named[static_cast<std::size_t>(first)] / SLAB_SIZE + 1;
    const int slab_meant = first / SLAB_SIZE + 1;
    return "in slabs of the first index joined out of order: slab a=" + std::to_string(slab_here) +
           " comes before a=" + std::to_string(slab_meant);
  }
  return "out of grid order: record " + std::to_string(first + 1) + " " + point_text(first) +
         " of the grid's order is found later, and the line in its place names " +
         point_text(named[static_cast<std::size_t>(first)]);
}

}  // namespace

std::optional<int> record_named_by(const ReadRecord& read) {
  std::array<float, LEADING_FIELD_COUNT> indices{};
  for (std::size_t field = 0; field < indices.size(); ++field) {
    if (read[field].missing != Missing::none) {
      return std::nullopt;
    }
    indices[field] = read[field].value;
  }
  return named_record(indices);
}

std::optional<RecordOrder> order_of_records(const TableReading& reading) {
  if (reading.records.size() != static_cast<std::size_t>(RECORD_COUNT)) {
    return std::nullopt;
  }
  RecordOrder order;
  order.at_point.assign(static_cast<std::size_t>(RECORD_COUNT), -1);
  std::vector<int> named(reading.records.size());
  for (std::size_t k = 0; k < reading.records.size(); ++k) {
    const std::optional<int> point = record_named_by(reading.records[k]);
    if (!point || order.at_point[static_cast<std::size_t>(*point)] >= 0) {
      return std::nullopt;
    }
    order.at_point[static_cast<std::size_t>(*point)] = static_cast<int>(k);
    named[k] = *point;
    if (*point != static_cast<int>(k)) {
      order.first_out_of_place =
          order.first_out_of_place < 0 ? static_cast<int>(k) : order.first_out_of_place;
      ++order.records_out_of_place;
    }
  }
  order.only_neighbours_swapped = order.first_out_of_place >= 0;
  for (std::size_t k = 0; k < named.size() && order.only_neighbours_swapped; ++k) {
    order.only_neighbours_swapped = std::abs(named[k] - static_cast<int>(k)) <= 1;
  }
  if (order.first_out_of_place >= 0) {
    order.description =
        order_description(reading, named, order.first_out_of_place, order.records_out_of_place);
  }
  return order;
}

bool told_by_the_grid_check(const RecordOrder& order) {
  return order.only_neighbours_swapped && order.at_point.front() == 0;
}
