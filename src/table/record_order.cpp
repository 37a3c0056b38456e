#include "table/record_order.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "convert/grid.hpp"

namespace {

constexpr int SLAB_SIZE = MIDDLE_COUNT * INNER_COUNT;  // the records of one first index
// Of a table in another order, the points named twice or by no record it
// may have besides: a line lost or repeated. More, and it is no order.
constexpr std::size_t MOST_POINTS_AMISS = 16;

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

// Whether the records walk the grid backwards but at a few places, where
// a line is lost or written twice.
bool mostly_reversed(const std::vector<int>& named) {
  std::size_t forward = 0;
  for (std::size_t k = 1; k < named.size(); ++k) {
    forward += named[k] >= named[k - 1] ? 1 : 0;
  }
  return forward <= MOST_POINTS_AMISS;
}

// Whether the records jump back further than a line written twice moves
// them: they are in another order.
bool jumps_back(const std::vector<int>& named) {
  for (std::size_t k = 1; k < named.size(); ++k) {
    if (named[k - 1] - named[k] > static_cast<int>(MOST_POINTS_AMISS)) {
      return true;
    }
  }
  return false;
}

// "; (1,22,10) is named twice, by lines 700 and 701, and (1,22,11) by no
// line", the first few of each.
std::string points_amiss(const RecordOrder& order) {
  constexpr std::size_t SHOWN = 3;
  std::string words;
  for (std::size_t k = 0; k < std::min(order.named_twice.size(), SHOWN); ++k) {
    const PointNamedTwice& twice = order.named_twice[k];
    words += k == 0 ? "; " : ", ";
    words += point_text(twice.point);
    words += " is named twice, by lines ";
    words += std::to_string(twice.first_line);
    words += " and ";
    words += std::to_string(twice.second_line);
  }
  if (order.named_twice.size() > SHOWN) {
    words += " and " + std::to_string(order.named_twice.size() - SHOWN) + " more points";
  }
  const bool after_twice = !words.empty();
  for (std::size_t k = 0; k < std::min(order.not_named.size(), SHOWN); ++k) {
    words += k > 0 ? ", " : after_twice ? ", and " : "; ";
    words += point_text(order.not_named[k]);
  }
  if (!order.not_named.empty()) {
    words += after_twice                   ? " by no line"
             : order.not_named.size() == 1 ? " is named by no line"
                                           : " are named by no line";
  }
  if (order.not_named.size() > SHOWN) {
    words += " and " + std::to_string(order.not_named.size() - SHOWN) + " more points";
  }
  return words;
}

// How the order of the reading's records departs from the grid's, at the
// first that is out of place.
std::string order_description(const TableReading& reading, const std::vector<int>& named, int first,
                              int out_of_place, bool every_point_once) {
  if (runs_as(named, [](int k) { return RECORD_COUNT - 1 - k; }) ||
      (!every_point_once && mostly_reversed(named))) {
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
  if (reading.records.size() > static_cast<std::size_t>(RECORD_COUNT) ||
      reading.records.size() + MOST_POINTS_AMISS < static_cast<std::size_t>(RECORD_COUNT)) {
    return std::nullopt;
  }
  RecordOrder order;
  order.at_point.assign(static_cast<std::size_t>(RECORD_COUNT), -1);
  std::vector<int> named(reading.records.size());
  for (std::size_t k = 0; k < reading.records.size(); ++k) {
    const std::optional<int> point = record_named_by(reading.records[k]);
    if (!point) {
      return std::nullopt;
    }
    int& at = order.at_point[static_cast<std::size_t>(*point)];
    if (at >= 0) {
      if (order.named_twice.size() == MOST_POINTS_AMISS) {
        return std::nullopt;
      }
      order.named_twice.push_back({*point, reading.records[static_cast<std::size_t>(at)].front().line,
                                   reading.records[k].front().line});
    } else {
      at = static_cast<int>(k);
    }
    named[k] = *point;
    if (*point != static_cast<int>(k)) {
      order.first_out_of_place =
          order.first_out_of_place < 0 ? static_cast<int>(k) : order.first_out_of_place;
      ++order.records_out_of_place;
    }
  }
  for (int point = 0; point < RECORD_COUNT; ++point) {
    if (order.at_point[static_cast<std::size_t>(point)] < 0) {
      order.not_named.push_back(point);
    }
  }
  // A line lost or written twice in the grid's order moves the records
  // after it, but puts them in no other order: the grid check tells it.
  if (!order.every_point_once() &&
      (order.not_named.size() > MOST_POINTS_AMISS || !(jumps_back(named) || mostly_reversed(named)))) {
    return std::nullopt;
  }
  order.only_neighbours_swapped = order.first_out_of_place >= 0;
  for (std::size_t k = 0; k < named.size() && order.only_neighbours_swapped; ++k) {
    order.only_neighbours_swapped = std::abs(named[k] - static_cast<int>(k)) <= 1;
  }
  if (order.first_out_of_place >= 0) {
    order.description = order_description(reading, named, order.first_out_of_place,
                                          order.records_out_of_place, order.every_point_once()) +
                        points_amiss(order);
  }
  return order;
}

bool told_by_the_grid_check(const RecordOrder& order) {
  return order.only_neighbours_swapped && order.at_point.front() == 0;
}
