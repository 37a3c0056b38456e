/*
 * Turns a line's three index values into a record number from 0, then compares that number with
 * the line's own place in the table. The check keeps the difference as a running offset, and a
 * line that breaks it is held back until the next line, or the end of the table, shows why. Lines
 * must therefore come in reading order, with `end` called last to release a held one. Findings
 * carry only numbers and a kind, and the message functions word them afterwards.
 */
#include "table/grid_check.hpp"

#include <cmath>

#include "convert/table_input.hpp"
#include "table/diagnostics.hpp"

namespace {

// The record that follows record 0 in a table that runs the first index
// fastest: (2,1,1).
constexpr int SECOND_IN_THE_OTHER_ORDER = MIDDLE_COUNT * INNER_COUNT;

// "this line is record 41 (1,2,8), but its index fields name (1,2,9)".
std::string what_the_line_names(const GridFinding& finding) {
  std::string which = "this line is " + record_name(finding.record) + ", but ";
  // Blankness is tested first, since a blank line names nothing either and would otherwise be told
  // as bad index fields.
  which += finding.blank   ? "it is blank"
           : finding.named ? "its index fields name " + grid_indices(*finding.named)
                           : "its index fields name no grid point";
  return which;
}

}  // namespace

std::optional<int> named_record(const std::array<float, LEADING_FIELD_COUNT>& indices) {
  constexpr int LIMITS[] = {OUTER_COUNT, MIDDLE_COUNT, INNER_COUNT};
  int record = 0;
  for (int field = 0; field < LEADING_FIELD_COUNT; ++field) {
    const float index = indices[static_cast<std::size_t>(field)];
    // The test comes before the cast to int, so fractions, NaN, infinities and values outside the
    // grid never reach it.
    if (index != std::floor(index) || index < 1 || index > LIMITS[field]) {
      return std::nullopt;
    }
    // Each index is a digit in a mixed base, the last running fastest. With 32 middle and 33 inner
    // points, (1,2,8) goes 0, then 1, then 1 * 33 + 7 = 40, which is record 41 as people count.
    record = record * LIMITS[field] + static_cast<int>(index) - 1;
  }
  return record;
}

std::optional<int> named_record(const RecordLineReport& fields) {
  std::array<float, LEADING_FIELD_COUNT> indices{};
  for (int field = 0; field < LEADING_FIELD_COUNT; ++field) {
    // One index field not found is enough to name no record, as a partial index cannot be placed
    // in the count.
    if (!fields[field].found) {
      return std::nullopt;
    }
    indices[static_cast<std::size_t>(field)] = fields[field].value;
  }
  return named_record(indices);
}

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

std::string record_name(int record) {
  return "record " + std::to_string(record + 1) + " " + grid_indices(record);
}

// The swapped and extra-line cases need `next_named` set, and the repeated case needs `named`,
// because they are dereferenced without a test.
std::string grid_message(const GridFinding& finding) {
  const std::string named_record_name = finding.named ? record_name(*finding.named) : std::string();
  switch (finding.departure) {
    case GridDeparture::blank_first_line:
      return "this line is " + record_name(finding.record) + ", but its index fields name " +
             named_record_name +
             ": the blank first line is record 1, and shifts every record after it by one";
    case GridDeparture::other_order:
      return "the index fields run the first index fastest (1 1 1, then 2 1 1), but the converter's "
             "records run the last one fastest (1 1 1, then 1 1 2): the grid is not checked further";
    case GridDeparture::swapped:
      return what_the_line_names(finding) + ", and the next line's " + grid_indices(*finding.next_named) +
             ": the two lines are swapped";
    case GridDeparture::extra_line:
      return what_the_line_names(finding) + ", and the next line's index fields name " +
             grid_indices(*finding.next_named) + ": " + (finding.blank ? "a blank" : "an extra") +
             " line here shifts every record after it by one";
    case GridDeparture::no_grid_point:
      return what_the_line_names(finding);
    case GridDeparture::typo:
      return what_the_line_names(finding) + ": a typo, since the lines around it are in step";
    case GridDeparture::missing:
      return "this line is " + record_name(finding.record) + ", but its index fields name " +
             named_record_name + ": " +
             (finding.missing == 1 ? "a record line is"
                                   : grouped(finding.missing) + " record lines are") +
             " missing before line " + std::to_string(finding.at.line);
    case GridDeparture::repeated:
      return "this line is " + record_name(finding.record) + ", but its index fields name " +
             named_record_name + ": record " + grid_indices(*finding.named) + " appears twice";
  }
  return {};
}

// What a line off the count was, told by the line after it: back in step,
// a typo; the count one lower from the next line on, an extra line there;
// otherwise the count moved on there, by lines missing or twice.
void GridCheck::settle(const Line& line, const std::optional<Line>& next,
                       std::vector<GridFinding>& findings) {
  // Stays empty when there is no next line or it names nothing. An empty optional equals no int,
  // so the comparisons below then fail.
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
    // In a run of lines that name nothing, only the first is told this way.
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
    // Any other first line leaves the check off, except that a blank one gives the next line a
    // chance to start it.
    starts_at_the_first_point_ = checking_ = named == 0;
    first_line_blank_ = blank;
    return findings;
  }
  // A blank first line is record 1, and the grid starts on the next line.
  if (read == 1 && first_line_blank_ && named == 0) {
    findings.push_back(
        {.departure = GridDeparture::blank_first_line, .at = at, .record = read, .named = named});
    starts_at_the_first_point_ = checking_ = true;
    // Record 1 names record 0 here, so every later line in step names one less than its place.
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
  // Set only after the held line is settled, or the last of several lines naming nothing would be
  // reported again.
  if (named) {
    names_known_ = true;
  }
  // Uses the offset as `settle` may just have moved it, so one shift is not told again on each
  // later line.
  if (!named || *named - read != offset_) {
    out_of_step_ = line;
  }
  return findings;
}

std::vector<GridFinding> GridCheck::end() {
  std::vector<GridFinding> findings;
  if (out_of_step_) {
    // With no line after it, the held line can only come out as a typo or as naming no grid point.
    settle(*out_of_step_, std::nullopt, findings);
    out_of_step_.reset();
  }
  return findings;
}
