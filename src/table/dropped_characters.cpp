/*
 * Judges the characters dropped between records, and tells of them only where that matters.
 * dropped() sorts them by where the line ends fall; a cut line is told at once, while the other
 * findings are held in the object until more is known. one_character_line() then hands out one
 * kind, completed with the number of the next line, and line_start() the other, if the next line's
 * values would have been different with the lost characters in place. Each held finding is given
 * up when asked for, so these calls have to come before the next dropped() replaces it.
 */
#include "table/dropped_characters.hpp"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "convert/record_line_scanner.hpp"
#include "convert/table_input.hpp"
#include "host/bit_cast.hpp"

std::optional<DroppedFinding> DroppedCharacterCheck::dropped(std::string_view dropped, Position at,
                                                             bool cut_line, bool line_ended) {
  if (cut_line) {
    return DroppedFinding{CheckKind::long_line, at,
                          "the characters " + shown(dropped) + " between the records of a cut line are lost"};
  }
  if (!line_ended) {
    return std::nullopt;  // the input ended within the line
  }
  // `dropped` must not be empty, as its first character is read unchecked; the second is looked at
  // only if there is one. "\nA" is an empty line and the A of the line after it, "A\n" a line of
  // one character, and "AB" the start of a longer line.
  if (dropped[0] == '\n') {
    if (dropped.size() > 1 && dropped[1] == '\n') {
      return std::nullopt;  // two empty lines, dropped whole: the line after them is read from its first
                            // character
    }
    lost_from_next_line_ = {
        CheckKind::short_line, at,
        "empty line: it gives no record, and line " + std::to_string(at.line + 1) +
            " is read from its second character" +
            (dropped.size() > 1 && !is_white_space(dropped[1]) ? ", losing " + shown(dropped.substr(1)) : ""),
        std::string(dropped.substr(1))};
  } else if (dropped.size() > 1 && dropped[1] == '\n') {
    if (!is_white_space(dropped[0])) {
      one_character_line_ = {CheckKind::short_line, at,
                             "line of one character " + shown(dropped.substr(0, 1)) + ": it gives no record"};
    }
  } else if (!is_white_space(dropped[0]) || (dropped.size() > 1 && !is_white_space(dropped[1]))) {
    lost_from_next_line_ = {CheckKind::dropped_characters, at,
                            "the line's first two characters are dropped, and they are not white space: " +
                                shown(dropped) + " is lost",
                            std::string(dropped)};
  }
  return std::nullopt;
}

std::optional<DroppedFinding> DroppedCharacterCheck::one_character_line(bool input_ended, long next_line) {
  if (!one_character_line_) {
    return std::nullopt;
  }
  // Moving the finding out leaves the optional engaged, so without the reset the same line would
  // be told again at the next call.
  DroppedFinding finding = std::move(*one_character_line_);
  one_character_line_.reset();
  if (!input_ended) {
    finding.message += ", and line " + std::to_string(next_line) + " is read from its first character";
  }
  return finding;
}

namespace {

// Comparing bits makes a NaN equal to an identical NaN, which == would not, and tells 0 from -0.
bool same_bits(float a, float b) {
  return host::bit_cast<std::uint32_t>(a) == host::bit_cast<std::uint32_t>(b);
}

// Lost characters with no white space, before a line that starts with
// none, only lengthen its first field: every later field is the same, and
// the values differ only where they fall back to the first field's number,
// no field between giving one. Else the line is read again with them.
bool same_values(std::string_view lost, std::string_view line, const RecordLineReport& fields,
                 const ValueRecord& as_read, std::string& as_written) {
  // With "12" lost before "3 4 5 6.5", the line as written starts with 123 and its other fields
  // stay as they are. An empty line, or one starting with white space, fails this test, because
  // there the lost characters could make a field of their own and move the rest along.
  const bool first_field_lengthened =
      !line.empty() && !is_white_space(line.front()) &&
      std::none_of(lost.begin(), lost.end(), [](char c) { return is_white_space(c) || c == '\0'; });
  as_written.assign(lost);
  as_written.append(line);
  if (first_field_lengthened) {
    if (fields[LEADING_FIELD_COUNT].found || fields[1].found || fields[2].found) {
      return true;
    }
    // INITIAL_VALUE stands in on both sides where the first field gives no number, so two such
    // readings count as the same. With "12" lost before a lone "3", 123 is compared with 3 and the
    // loss is told.
    const float read_first = fields[0].found ? fields[0].value : INITIAL_VALUE;
    return same_bits(parse_number(as_written).value_or(INITIAL_VALUE), read_first);
  }
  const ValueRecord with_lost = scan_record_line(record_line(as_written));
  return std::equal(with_lost.begin(), with_lost.end(), as_read.begin(), same_bits);
}

}  // namespace

std::optional<DroppedFinding> DroppedCharacterCheck::line_start(std::string_view line,
                                                                const RecordLineReport& fields,
                                                                const ValueRecord& as_read) {
  if (!lost_from_next_line_) {
    return std::nullopt;
  }
  LostCharacters lost = std::move(*lost_from_next_line_);
  // Cleared before the comparison, so that a loss that changes nothing is not held over and
  // weighed against a later line.
  lost_from_next_line_.reset();
  if (same_values(lost.characters, line, fields, as_read, as_written_)) {
    return std::nullopt;
  }
  return DroppedFinding{lost.kind, lost.at, std::move(lost.message)};
}
