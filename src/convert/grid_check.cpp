#include "convert/grid_check.hpp"

namespace {

// The record that follows record 0 in a table that runs the first index
// fastest: (2,1,1).
constexpr int SECOND_IN_THE_OTHER_ORDER = MIDDLE_COUNT * INNER_COUNT;

}  // namespace

// What a line off the count was, told by the line after it: back in step,
// a typo; the count one lower from the next line on, an extra line there;
// otherwise the count moved on there, by lines missing or twice.
void GridCheck::settle(const Line& line, const std::optional<Line>& next,
                       std::vector<GridFinding>& findings) {
  const auto next_offset = [&]() -> std::optional<int> {
    if (!next || !next->named) {
      return std::nullopt;
    }
    return *next->named - next->read;
  }();
  const GridFinding finding{.departure = GridDeparture::no_grid_point,
                            .at = line.at,
                            .record = line.read,
                            .named = line.named,
                            .blank = line.blank};
  const bool repeats_the_line_before = line.named && *line.named - line.read == offset_ - 1;
  if (next_offset == offset_ - 1 && !repeats_the_line_before) {
    GridFinding extra = finding;
    extra.departure = GridDeparture::extra_line;
    extra.next_named = next->named;
    findings.push_back(extra);
    offset_ = *next_offset;
    return;
  }
  if (!line.named) {
    if (names_known_) {
      findings.push_back(finding);
    }
    names_known_ = false;
    return;
  }
  if (!next || next_offset == offset_) {
    GridFinding typo = finding;
    typo.departure = GridDeparture::typo;
    findings.push_back(typo);
    return;
  }
  const int offset = *line.named - line.read;
  GridFinding shift = finding;
  shift.departure = offset > offset_ ? GridDeparture::missing : GridDeparture::repeated;
  shift.missing = offset > offset_ ? offset - offset_ : 0;
  findings.push_back(shift);
  offset_ = offset;
}

std::vector<GridFinding> GridCheck::line(int read, std::optional<int> named, Position at, bool blank) {
  std::vector<GridFinding> findings;
  if (read == 0) {
    starts_at_the_first_point_ = checking_ = named == 0;
    first_line_blank_ = blank;
    return findings;
  }
  // A blank first line is record 1, and the grid starts on the next line.
  if (read == 1 && first_line_blank_ && named == 0) {
    findings.push_back(
        {.departure = GridDeparture::blank_first_line, .at = at, .record = read, .named = named});
    starts_at_the_first_point_ = checking_ = true;
    offset_ = -1;
    return findings;
  }
  if (!checking_) {
    return findings;
  }
  if (read == 1 && named == SECOND_IN_THE_OTHER_ORDER) {
    findings.push_back({.departure = GridDeparture::other_order, .at = at, .record = read, .named = named});
    checking_ = false;
    return findings;
  }
  const Line line{read, named, at, blank};
  if (out_of_step_) {
    const Line previous = *out_of_step_;
    out_of_step_.reset();
    if (previous.named && named && *previous.named == read + offset_ && *named == previous.read + offset_) {
      findings.push_back({.departure = GridDeparture::swapped,
                          .at = previous.at,
                          .record = previous.read,
                          .named = previous.named,
                          .next_named = named});
      return findings;
    }
    settle(previous, line, findings);
  }
  if (named) {
    names_known_ = true;
  }
  if (!named || *named - read != offset_) {
    out_of_step_ = line;
  }
  return findings;
}

std::vector<GridFinding> GridCheck::end() {
  std::vector<GridFinding> findings;
  if (out_of_step_) {
    settle(*out_of_step_, std::nullopt, findings);
    out_of_step_.reset();
  }
  return findings;
}
