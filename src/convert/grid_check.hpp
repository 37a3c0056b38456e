// The grid check: in a table made as the example is, the three index fields
// of every record line count the grid, 1 1 1, 1 1 2, ... 32 32 33. Where a
// line's index fields leave the count, one finding says how, looking one
// line ahead: a typo in one line, two lines swapped, an extra line, lines
// missing or twice, or a table that runs the other loop order. garvo-check
// and garvo-convert both tell these findings, each in its own words.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "convert/grid.hpp"
#include "text/diagnostics.hpp"

// How a line leaves the grid's count.
enum class GridDeparture {
  blank_first_line,  // the blank first line is record 1, and the grid starts on the next line
  other_order,       // the index fields run the first index fastest
  swapped,           // this line and the next are swapped
  extra_line,        // a line more here shifts every record after it by one
  no_grid_point,     // its index fields name no grid point (or it is blank)
  typo,              // it names another point, and the lines around it are in step
  missing,           // record lines are missing before it: it and those after it name later points
  repeated,          // it names a point named before: it and those after it name earlier points
};

struct GridFinding {
  GridDeparture departure;
  Position at;
  int record = 0;                                // the record the line is (from 0)
  std::optional<int> named = std::nullopt;       // the record its index fields name
  std::optional<int> next_named = std::nullopt;  // the next line's, where that told what this line was
  bool blank = false;                            // the line holds nothing but white space
  int missing = 0;                               // record lines missing before it
};

class GridCheck {
 public:
  // One record line: the record it is (from 0), the record its index fields
  // name (nothing when they name no grid point) and where they start.
  // Returns what to say, about it or the line before.
  // `blank`: the line holds nothing but white space.
  std::vector<GridFinding> line(int read, std::optional<int> named, Position at, bool blank);
  // What the last line leaves to say.
  std::vector<GridFinding> end();
  // Whether the first record line read 1 1 1, so that the grid is checked.
  bool starts_at_the_first_point() const { return starts_at_the_first_point_; }
  // The record that line `read` names when it is in step. Such a line
  // changes nothing here and may be left out; nothing when the line must be
  // given, as every line must while no grid is checked or one is unsettled.
  std::optional<int> record_in_step(int read) const {
    if (read == 0 || !checking_ || out_of_step_ || !names_known_) {
      return std::nullopt;
    }
    return read + offset_;
  }
  // Whether line `read` can change anything: not once the grid is not
  // checked and can no longer start to be.
  bool wants_line(int read) const { return checking_ || read == 0 || (read == 1 && first_line_blank_); }
  // The record the index fields name, less the record the line is, as the
  // last line in step left it.
  int offset() const { return offset_; }

 private:
  struct Line {
    int read;
    std::optional<int> named;
    Position at;
    bool blank;
  };
  // What a line off the count was, told by the line after it, if any.
  void settle(const Line& line, const std::optional<Line>& next, std::vector<GridFinding>& findings);

  bool starts_at_the_first_point_ = false;
  bool first_line_blank_ = false;
  bool checking_ = false;            // until the index fields show another loop order
  bool names_known_ = true;          // the last line named a grid point
  int offset_ = 0;                   // the record the index fields name, less the record the line is
  std::optional<Line> out_of_step_;  // a line off the count, until the next one tells why
};
