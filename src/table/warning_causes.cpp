#include "table/warning_causes.hpp"

#include <limits>

namespace {

// Whether a warning of `kind` already says what the reading's problem
// does: a field that gives no number, a line of too few or too many.
bool says_the_same(CheckKind kind, ReadingProblemKind problem) {
  return (kind == CheckKind::no_number && problem == ReadingProblemKind::not_a_number) ||
         ((kind == CheckKind::missing_fields || kind == CheckKind::extra_fields) &&
          problem == ReadingProblemKind::field_count);
}

}  // namespace

std::string warning_with_cause(ProblemsByLine& causes, CheckKind kind, Position at, long columns,
                               const std::string& message) {
  using enum ReadingProblemKind;
  const long whole_line = std::numeric_limits<long>::max() / 2;
  const Position line_start{at.line, 1};
  const ReadingProblem* cause = nullptr;
  switch (kind) {
    case CheckKind::zero_byte:
      take_problem_at(causes, at, columns, {zero_byte});
      return message;
    case CheckKind::control_z:
      take_problem_at(causes, line_start, whole_line, {control_z});
      return message;
    case CheckKind::text_line:
      take_problem_at(causes, line_start, whole_line, {text_line});
      return message;
    // The line as the converter cuts it: its count of fields, or the text
    // line it is, as the person reads it. A short line is about the line
    // after it too, which it makes lose or keep its first character.
    case CheckKind::dropped_characters:
    case CheckKind::long_line:
      cause = take_problem_at(causes, line_start, whole_line, {field_count, text_line});
      break;
    case CheckKind::short_line:
      cause = take_problem_at(causes, line_start, whole_line, {field_count, text_line});
      if (cause == nullptr) {
        cause = take_problem_at(causes, {at.line + 1, 1}, whole_line, {field_count, text_line});
      }
      break;
    // A field's own number: what the person wrote in the field, or the
    // text line it is on.
    case CheckKind::no_number:
    case CheckKind::number_cut:
    case CheckKind::out_of_range:
      cause = take_problem_at(causes, at, columns, {not_a_number, missing_value, empty_field, text_line});
      break;
    // How the line parts into fields: that too, or the line's count of
    // fields as the person parts it.
    case CheckKind::grid_index:  // the index fields, as the person wrote them
    case CheckKind::missing_fields:
    case CheckKind::text_after_number:
    case CheckKind::white_space_field:
    case CheckKind::white_space_separator:
    case CheckKind::extra_fields:
      cause = take_problem_at(causes, at, columns,
                              {field_count, not_a_number, missing_value, empty_field, text_line});
      break;
    default:
      return message;  // about records, not about what a line holds
  }
  if (cause == nullptr || says_the_same(kind, cause->kind)) {
    return message;
  }
  const std::string where =
      static_cast<long>(cause->line) == at.line ? "" : "line " + std::to_string(cause->line) + ": ";
  return where + cause->message + "; as the converter reads it, " + message;
}
