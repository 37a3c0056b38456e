// The check's warning policy: which finding is a warning and which is only
// counted in a note (where the converter reads the table otherwise but
// writes the values it gives), the records each warning is about, the order
// warnings are shown in, and the notes and summary line that close the
// report. The diagnostic sink counts, caps and writes the warnings.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "table/check_kinds.hpp"
#include "table/diagnostic_sink.hpp"
#include "table/difference_messages.hpp"
#include "table/source_window.hpp"
#include "table/table_check.hpp"
#include "text/diagnostics.hpp"

// The records that the warnings now given are about.
struct RecordSpan {
  int first = 0;
  int count = 0;
  int value = -1;  // of a single record, the one value a finding changes; -1: any
};

// What the walk over the reads counted, for the summary line.
struct ReadSummary {
  int record_lines_read = 0;
  int records_repeated = 0;       // at the end, as the last record line
  long lines_not_read = 0;        // after the run's last read
  bool grid_not_checked = false;  // the first record line's index fields do not read 1 1 1
};

class WarningPolicy {
 public:
  // Compares with `comparison` where there is one; a `first_look` only
  // tells whether there is any warning. Each warning shows its line as
  // `window` keeps it.
  WarningPolicy(const CheckOptions& options, std::ostream& report, const SourceWindow& window,
                const Comparison* comparison, bool first_look, bool out_of_range_as_one);

  // Warnings wait until their line is done, to be shown in column order.
  // Under a cap they wait until the end, so that a warning whose message
  // repeats on many lines is told once, at its first place, with how many
  // share it; with no cap each is shown as its line ends.
  // `span` is how many bytes of the line, from `at`, the warning is about.
  // A finding that `shifts_later` records says that every record after its
  // own is shifted: it tells why those after it differ.
  void warn(RecordSpan about, CheckKind kind, Position at, const std::string& message, std::size_t span,
            bool shifts_later);
  // Whether a warning of `kind` whose message names its record, and so is
  // alike no other line's, would be shown: where not, warn_unshown()
  // counts it, and its words need not be made.
  bool shows_one_more(CheckKind kind) const {
    return first_look_ || sink_.has_room(static_cast<std::size_t>(kind));
  }
  void warn_unshown(RecordSpan about, CheckKind kind, Position at);
  void show_pending();
  // A shift is about the records after its own that differ, up to the next
  // that does not or `end`, the end of the table's record lines.
  void extend_shifts(int end);
  // The notes on warnings not shown, and the summary line, the table having
  // ended at `end`; whether there are warnings.
  bool summarize(Position end, const ReadSummary& read);

  // Whether a finding on a record's field may matter, and so needs its
  // words: where it cannot, agreed() counts it.
  bool field_finding_matters(RecordSpan about, CheckKind kind) const {
    return first_look_ || matters(about, kind, Position{});
  }
  void agreed(CheckKind kind) { ++agreed_[static_cast<std::size_t>(kind)]; }

  bool warned_at_first_look() const { return warned_at_first_look_; }
  const std::vector<bool>& covered() const { return covered_; }
  std::error_code report_error() const { return output_error_; }

 private:
  bool matters(RecordSpan about, CheckKind kind, Position at) const;
  // Whether a finding is a warning, the records it is about noted; a first
  // look only notes that there is one.
  bool counts_as_warning(RecordSpan about, CheckKind kind, Position at, bool shifts_later);
  void note_warned_records(RecordSpan about, CheckKind kind);
  void note_agreed();
  std::string summary_line(const ReadSummary& read) const;
  void write(const std::string& text);
  bool holds_alike() const { return options_.max_warnings > 0; }

  struct Warning {
    CheckKind kind = CheckKind::long_line;
    Position at;
    std::string message;
    std::size_t span = 1;
    std::optional<std::string> line;  // its line as the window showed it
    long column = 1;                  // the warning's column in `line`
    std::size_t times = 1;            // its message is found, this one among them
    std::size_t lines = 1;
    long last_line = 0;
  };
  std::string text(const Warning& warning) const;

  const CheckOptions& options_;
  std::ostream& report_;
  const SourceWindow& window_;
  const Comparison* comparison_;
  bool first_look_;
  bool out_of_range_as_one_;
  DiagnosticSink sink_;
  bool warned_at_first_look_ = false;
  std::vector<bool> covered_;                           // records a warning told of
  std::vector<std::size_t> shifts_;                     // the warned records of the shifts told
  std::array<std::size_t, CHECK_KIND_COUNT> agreed_{};  // findings that change no value
  long values_out_of_range_ = 0;                        // not told one by one
  std::error_code output_error_;
  std::vector<Warning> told_;   // in the order shown, those of the line under way last
  std::size_t line_start_ = 0;  // where the line under way's warnings begin in told_
  // Looked up by a message's words without a copy of them.
  struct WordsHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view words) const { return std::hash<std::string_view>{}(words); }
  };
  // Of each kind, a message shown -> its index in told_.
  std::array<std::unordered_map<std::string, std::size_t, WordsHash, std::equal_to<>>, CHECK_KIND_COUNT>
      by_message_;
};
