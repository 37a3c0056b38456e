// The grid check: in a table made as the example is, the three index fields
// of every record line count the grid, 1 1 1, 1 1 2, ... 32 32 33. Where a
// line's index fields leave the count, one message says how, looking one
// line ahead: a typo in one line, two lines swapped, an extra line, lines
// missing or twice, or a table that runs the other loop order.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "table/diagnostics.hpp"

// Record r (from 0) as a person counts it, with its grid indices from 1:
// "record 2 (1,1,2)".
std::string record_name(int record);

struct GridMessage {
  Position at;
  std::string text;
};

class GridCheck {
 public:
  // One record line: the record it is (from 0), the record its index fields
  // name (nothing when they name no grid point) and where they start.
  // Returns what to say, about it or the line before.
  // `blank`: the line holds nothing but white space.
  std::vector<GridMessage> line(int read, std::optional<int> named, Position at, bool blank);
  // What the last line leaves to say.
  std::vector<GridMessage> end();
  // Whether the first record line read 1 1 1, so that the grid is checked.
  bool starts_at_the_first_point() const { return starts_at_the_first_point_; }

 private:
  struct Line {
    int read;
    std::optional<int> named;
    Position at;
    bool blank;
  };
  // What a line off the count was, told by the line after it, if any.
  void settle(const Line& line, const std::optional<Line>& next, std::vector<GridMessage>& messages);

  bool starts_at_the_first_point_ = false;
  bool first_line_blank_ = false;
  bool checking_ = false;            // until the index fields show another loop order
  bool names_known_ = true;          // the last line named a grid point
  int offset_ = 0;                   // the record the index fields name, less the record the line is
  std::optional<Line> out_of_step_;  // a line off the count, until the next one tells why
};
