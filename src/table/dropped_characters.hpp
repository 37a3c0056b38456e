// The dropped-character checks: the characters the converter drops between
// its reads (the two it skips at a line's start, an empty line, a line of
// one character, the rest of a cut line), and when dropping them changes
// what the table says. Most are told only at the next read, which shows
// whether that read's values change.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "convert/record_line_scanner.hpp"
#include "table/check_kinds.hpp"
#include "text/diagnostics.hpp"

// A finding of dropped characters: its kind, its place and its message.
struct DroppedFinding {
  CheckKind kind;
  Position at;
  std::string message;
};

class DroppedCharacterCheck {
 public:
  // Characters dropped at `at` after a read: `cut_line` where that read
  // stopped within a line too long for it, `line_ended` where it ended its
  // line. What is told at once, or nothing.
  std::optional<DroppedFinding> dropped(std::string_view dropped, Position at, bool cut_line,
                                        bool line_ended);
  // A line of one character is told at the next read, from line
  // `next_line`, which shows whether a line follows it to be read from its
  // first character.
  std::optional<DroppedFinding> one_character_line(bool input_ended, long next_line);
  // Characters dropped from the start of a line matter only where the line
  // read with them would give other values than the `values` it gives, as
  // its `fields` were read.
  std::optional<DroppedFinding> line_start(std::string_view line, const RecordLineReport& fields,
                                           const ValueRecord& values);

 private:
  // Characters dropped from the start of the line the next read takes, and
  // the warning they give if they change its values.
  struct LostCharacters {
    CheckKind kind;
    Position at;
    std::string message;
    std::string characters;
  };
  std::optional<LostCharacters> lost_from_next_line_;
  std::optional<DroppedFinding> one_character_line_;  // its place and the message's start
  std::string as_written_;                            // a line with its lost characters, kept for its room
};
