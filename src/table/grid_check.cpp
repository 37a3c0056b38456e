#include "table/grid_check.hpp"

#include "convert/table_input.hpp"

namespace {

std::string grid_indices(int record) {
  const GridPoint point = grid_point(record);
  std::string text(1, '(');  // built by appends: g++ 12 warns falsely of "(" + text
  text += std::to_string(point.a);
  text += ',';
  text += std::to_string(point.b);
  text += ',';
  text += std::to_string(point.c);
  text += ')';
  return text;
}

// The record that follows record 0 in a table that runs the first index
// fastest: (2,1,1).
constexpr int SECOND_IN_THE_OTHER_ORDER = MIDDLE_COUNT * INNER_COUNT;

}  // namespace

std::string record_name(int record) {
  return "record " + std::to_string(record + 1) + " " + grid_indices(record);
}

// What a line off the count was, told by the line after it: back in step,
// a typo; the count one lower from the next line on, an extra line there;
// otherwise the count moved on there, by lines missing or twice.
void GridCheck::settle(const Line& line, const std::optional<Line>& next,
                       std::vector<GridMessage>& messages) {
  const auto next_offset = [&]() -> std::optional<int> {
    if (!next || !next->named) {
      return std::nullopt;
    }
    return *next->named - next->read;
  }();
  std::string which = "this line is " + record_name(line.read) + ", but ";
  which += line.blank   ? "it is blank"
           : line.named ? "its index fields name " + grid_indices(*line.named)
                        : "its index fields name no grid point";
  const bool repeats_the_line_before = line.named && *line.named - line.read == offset_ - 1;
  if (next_offset == offset_ - 1 && !repeats_the_line_before) {
    messages.push_back({line.at, which + ", and the next line's index fields name " +
                                     grid_indices(*next->named) + ": " +
                                     (line.blank ? "a blank" : "an extra") +
                                     " line here shifts every record after it by one"});
    offset_ = *next_offset;
    return;
  }
  if (!line.named) {
    if (names_known_) {
      messages.push_back({line.at, which});
    }
    names_known_ = false;
    return;
  }
  if (!next || next_offset == offset_) {
    messages.push_back({line.at, which + ": a typo, since the lines around it are in step"});
    return;
  }
  const int offset = *line.named - line.read;
  which =
      "this line is " + record_name(line.read) + ", but its index fields name " + record_name(*line.named);
  if (offset > offset_) {
    const int missing = offset - offset_;
    messages.push_back(
        {line.at, which + ": " +
                      (missing == 1 ? "a record line is" : grouped(missing) + " record lines are") +
                      " missing before line " + std::to_string(line.at.line)});
  } else {
    messages.push_back({line.at, which + ": record " + grid_indices(*line.named) + " appears twice"});
  }
  offset_ = offset;
}

std::vector<GridMessage> GridCheck::line(int read, std::optional<int> named, Position at, bool blank) {
  std::vector<GridMessage> messages;
  if (read == 0) {
    starts_at_the_first_point_ = checking_ = named == 0;
    first_line_blank_ = blank;
    return messages;
  }
  // A blank first line is record 1, and the grid starts on the next line.
  if (read == 1 && first_line_blank_ && named == 0) {
    messages.push_back(
        {at, "this line is " + record_name(read) + ", but its index fields name " + record_name(0) +
                 ": the blank first line is record 1, and shifts every record after it by one"});
    starts_at_the_first_point_ = checking_ = true;
    offset_ = -1;
    return messages;
  }
  if (!checking_) {
    return messages;
  }
  if (read == 1 && named == SECOND_IN_THE_OTHER_ORDER) {
    messages.push_back(
        {at,
         "the index fields run the first index fastest (1 1 1, then 2 1 1), but the converter's "
         "records run the last one fastest (1 1 1, then 1 1 2): the grid is not checked further"});
    checking_ = false;
    return messages;
  }
  const Line line{read, named, at, blank};
  if (out_of_step_) {
    const Line previous = *out_of_step_;
    out_of_step_.reset();
    if (previous.named && named && *previous.named == read + offset_ && *named == previous.read + offset_) {
      messages.push_back({previous.at, "this line is " + record_name(previous.read) +
                                           ", but its index fields name " + grid_indices(*previous.named) +
                                           ", and the next line's " + grid_indices(*named) +
                                           ": the two lines are swapped"});
      return messages;
    }
    settle(previous, line, messages);
  }
  if (named) {
    names_known_ = true;
  }
  if (!named || *named - read != offset_) {
    out_of_step_ = line;
  }
  return messages;
}

std::vector<GridMessage> GridCheck::end() {
  std::vector<GridMessage> messages;
  if (out_of_step_) {
    settle(*out_of_step_, std::nullopt, messages);
    out_of_step_.reset();
  }
  return messages;
}
