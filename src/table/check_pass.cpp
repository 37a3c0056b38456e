#include "table/check_pass.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "convert/conversion.hpp"
#include "convert/grid_check.hpp"
#include "convert/record_line_scanner.hpp"
#include "convert/table_input.hpp"
#include "convert/value_file.hpp"
#include "host/operands.hpp"
#include "table/check_kinds.hpp"
#include "table/diagnostic_sink.hpp"
#include "table/difference_messages.hpp"
#include "table/dropped_characters.hpp"
#include "table/field_check.hpp"
#include "table/grid_message.hpp"
#include "table/reading.hpp"
#include "table/reading_comparison.hpp"
#include "table/reading_problems.hpp"
#include "table/record_order.hpp"
#include "table/source_window.hpp"
#include "table/unread_records.hpp"
#include "table/warning_causes.hpp"
#include "table/warning_policy.hpp"
#include "text/diagnostics.hpp"
#include "text/program.hpp"

namespace {

// A line's text with what a person reads as a space made one, a byte for
// a byte: the form feeds and vertical tabs a program puts between pages,
// and the spaces outside ASCII (a byte-order mark left where files were
// joined among them). The index fields after them are the line's own.
std::string as_a_person_parts_it(std::string_view line) {
  std::string text(line);
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '\f' || text[at] == '\v') {
      text[at] = ' ';
    }
    if (static_cast<unsigned char>(text[at]) < 0x80) {
      continue;
    }
    for (const std::string_view space : SPACE_LOOK_ALIKES) {
      if (std::string_view(text).substr(at).starts_with(space)) {
        text.replace(at, space.size(), space.size(), ' ');
      }
    }
  }
  return text;
}

// A whole line's index fields as the converter reads them.
RecordLineReport index_fields(std::string_view line) {
  RecordLineReport fields;
  scan_index_fields(record_line(line), fields);
  return fields;
}

// The checker's part of the counted line reads. Positions count the
// characters the text rules deliver; a carriage return they drop stands
// only before a line feed, so columns are the file's own.
class TableChecker {
 public:
  TableChecker(const CheckOptions& options, std::ostream& report, const Pass& pass)
      : options_(options),
        comparison_(pass.comparison),
        reading_features_(pass.cause.features),
        thousands_mark_(pass.cause.thousands_mark),
        scaled_numbers_(pass.cause.scaled_numbers),
        causes_(pass.causes),
        grid_not_checked_(pass.grid_not_checked),
        policy_(options, report, window_, pass.comparison, pass.first_look, pass.out_of_range_as_one) {
    if (comparison_ != nullptr) {
      record_positions_.resize(static_cast<std::size_t>(RECORD_COUNT));
    }
  }

  void line_read(std::string_view stored) {
    if (policy_.warned_at_first_look()) {
      return;
    }
    about_ = {read_, 1};
    if (comparison_ != nullptr) {
      record_positions_[static_cast<std::size_t>(read_)] = position_;
    }
    warn(dropped_.one_character_line(stored.empty(), position_.line));
    if (stored.empty()) {
      if (first_empty_read_ < 0) {
        first_empty_read_ = read_;
        end_of_input_ = position_;
      }
      previous_ended_line_ = false;
      ++read_;
      return;
    }
    ++record_lines_read_;
    last_record_line_ = read_;
    last_record_line_position_ = position_;
    current_text_ = stored;
    window_.read_started(position_.line, stored);
    const std::string_view line = record_line(stored);
    RecordLineReport fields;
    const ValueRecord values = scan_record_line(line, fields);
    warn(dropped_.line_start(line, fields, values));
    check_characters(stored, line.size());
    if (read_ == 0 && line.starts_with("\xEF\xBB\xBF")) {
      warn(CheckKind::byte_order_mark, at_offset(0),
           "the table starts with a UTF-8 byte-order mark (U+FEFF), which the converter reads as text, not "
           "white space (garvo-check --fix removes it)");
    }
    const FieldFindings findings = check_record_line_fields(
        {line, window_.covered(), read_, record_seen_,
         [this](std::size_t offset) { return at_offset(offset).column; }, reading_features_, thousands_mark_,
         scaled_numbers_, field_finding_matters_, warning_shown_},
        fields);
    const RecordSpan about = about_;
    for (const FieldWarning& warning : findings.warnings) {
      if (warning.counted_only) {
        policy_.agreed(warning.kind);
        continue;
      }
      about_.value = warning.value;
      const Position at = at_offset(warning.offset);
      if (warning.unshown) {
        policy_.warn_unshown(about_, warning.kind, at);
        continue;
      }
      if (causes_ == nullptr) {
        warn(warning.kind, at, warning.message, warning.span);
        continue;
      }
      const long columns = at_offset(std::min(line.size(), warning.offset + warning.span)).column - at.column;
      warn(warning.kind, at, with_cause(warning.kind, at, std::max(columns, 1L), warning.message),
           warning.span);
    }
    about_ = about;
    record_seen_ |= !findings.text_line;
    if (options_.grid_check) {
      check_grid();
    }
    cut_line_ = stored.size() == LINE_BUFFER_SIZE - 1 && stored.back() != '\n';
    if (cut_line_) {
      const Position at = at_offset(stored.size());
      warn(CheckKind::long_line, at,
           with_cause(CheckKind::long_line, at, 1,
                      "line longer than " + grouped(LINE_BUFFER_SIZE - 1) +
                          " characters: " + record_name(read_) + " holds its first " +
                          grouped(LINE_BUFFER_SIZE - 1) + ", the rest is read as further records"));
    }
    previous_ended_line_ = stored.back() == '\n';
    advance(stored);
    window_.read_ended();
    ++read_;
    policy_.show_pending();
  }

  // A first look asks only whether there is a warning.
  bool has_learnt_enough() const { return policy_.warned_at_first_look(); }

  void characters_dropped(std::string_view dropped) {
    if (policy_.warned_at_first_look()) {
      return;
    }
    about_ = {read_, 1};  // the characters dropped after a read change the next read's record
    if (!dropped.empty() && read_ < RECORD_COUNT) {
      warn(dropped_.dropped(dropped, position_, cut_line_, previous_ended_line_));
    }
    advance(dropped);
    last_dropped_ = dropped;
    policy_.show_pending();
  }

  // What the run never reads, once the counted reads are done.
  void check_rest(TableInput& input) {
    if (policy_.warned_at_first_look()) {
      return;
    }
    about_ = {};  // no record but those a warning names: the lines after the last read are never read
    if (options_.grid_check && !records_in_other_order()) {
      window_.reads_done();
      for (const GridFinding& finding : grid_.end()) {
        warn_about_index_fields(finding);
      }
    }
    if (first_empty_read_ >= 0) {
      about_ = {first_empty_read_, RECORD_COUNT - first_empty_read_};
      warn(CheckKind::short_table, end_of_input_,
           "the table ends after " + counted(record_lines_read_, "record line", "record lines") +
               ": records " + std::to_string(first_empty_read_ + 1) + " to " + std::to_string(RECORD_COUNT) +
               " repeat " + record_name(last_record_line_) + " from line " +
               std::to_string(last_record_line_position_.line));
      about_ = {};
    }
    policy_.extend_shifts(first_empty_read_ < 0 ? RECORD_COUNT : first_empty_read_);
    tell_record_order();
    tell_differences_left();
    if (has_more_characters(input)) {
      const Position first_unread = position_;
      const UnreadRecords records = unread_grid_records(first_unread);
      LineBuffer scratch;
      bool unread_text = false;            // blank lines past the last record hold nothing to lose
      bool numbers_after_records = false;  // on the lines after those of the grid's records
      long second_table = 0;               // the line where one starts, if one does
      for (std::size_t length = 0; (length = read_line(input, scratch)) > 0;) {
        const std::string_view text(scratch.data(), length);
        lines_not_read_ += scratch[length - 1] == '\n' || !has_more_characters(input) ? 1 : 0;
        const bool blank = std::all_of(text.begin(), text.end(), [](char c) { return is_white_space(c); });
        // The first read of the rest starts after the characters the last
        // read dropped, which began its line.
        const bool first_of_rest =
            position_.line == first_unread.line && position_.column == first_unread.column;
        const std::string dropped_of_line =
            first_of_rest ? last_dropped_.substr(last_dropped_.rfind('\n') + 1) : std::string();
        // A second table is told by the first line after the grid's records
        // that starts with a number: its header and comment lines start none.
        // It names the grid's first point, as a table's first line does.
        if (!blank && !numbers_after_records && position_.line >= static_cast<long>(records.after) &&
            position_.column == 1 + static_cast<long>(dropped_of_line.size())) {
          const RecordLineReport fields = index_fields(dropped_of_line + std::string(text));
          numbers_after_records = fields[0].found;
          second_table = numbers_after_records && named_record(fields) == 0 ? position_.line : 0;
        }
        unread_text |= !blank;
        advance(text);
      }
      if (unread_text) {
        std::string message = "lines from here on are not read: the run stops after " +
                              grouped(RECORD_COUNT) + " line reads (" +
                              counted(lines_not_read_, "line", "lines") + " not read)";
        if (!records.description.empty()) {
          message += "; ";
          message += records.description;
        }
        if (second_table > 0) {
          message += "; a second table starts on line ";
          message += std::to_string(second_table);
          message += ", whose index fields name 1 1 1";
        }
        warn(CheckKind::long_table, first_unread, message);
      }
    }
    if (input.ended_at_control_z) {
      const std::uint64_t ignored = input.raw_after_control_z + bytes_left(input);
      if (ignored > 0) {
        warn(CheckKind::control_z, position_,
             with_cause(CheckKind::control_z, position_, 1,
                        "a control-Z ends the table here: the " + counted(ignored, "byte", "bytes") +
                            " after it " + (ignored == 1 ? "is" : "are") + " ignored"));
      }
    }
  }

  // The notes on warnings not shown, and the summary line, with what the
  // reads counted.
  bool summarize() {
    const bool grid_not_checked =
        options_.grid_check && !grid_.starts_at_the_first_point() && !records_in_other_order();
    if (grid_not_checked_ != nullptr) {
      *grid_not_checked_ = grid_not_checked;
    }
    return policy_.summarize(
        position_, {record_lines_read_, first_empty_read_ < 0 ? 0 : RECORD_COUNT - first_empty_read_,
                    lines_not_read_, grid_not_checked});
  }

  std::error_code report_error() const { return policy_.report_error(); }

 private:
  // What of the grid's records the table holds past the last read, where
  // the reading read it as meant and its lines are the converter's: a
  // carriage return alone ends a line of the reading, not of the run. A
  // line of which a read took more than the characters dropped at its start
  // is not one of them.
  UnreadRecords unread_grid_records(Position first_unread) const {
    const auto line = static_cast<std::uint32_t>(first_unread.line);
    if (comparison_ == nullptr || comparison_->reading.counts.line_ends_cr > 0) {
      return {{}, line};
    }
    return unread_records(comparison_->reading,
                          first_unread.column <= 1 + static_cast<long>(DISCARD_COUNT) ? line : line + 1);
  }

  // Each warning is about the records the walk is on.
  // Where the table is compared with its reading, whether a finding on the
  // current record's field may matter.
  std::function<bool(CheckKind, int)> field_finding_matters() {
    if (comparison_ == nullptr) {
      return {};
    }
    return [this](CheckKind kind, int value) {
      RecordSpan about = about_;
      about.value = value;
      return policy_.field_finding_matters(about, kind);
    };
  }

  // Where the table is compared with its reading, whether a warning whose
  // words name its record would be shown. Elsewhere every warning is
  // worded: its words may name a cause the reading found.
  std::function<bool(CheckKind)> warning_shown() {
    if (comparison_ == nullptr) {
      return {};
    }
    return [this](CheckKind kind) { return policy_.shows_one_more(kind); };
  }

  void warn(CheckKind kind, Position at, const std::string& message, std::size_t span = 1,
            bool shifts_later = false) {
    policy_.warn(about_, kind, at, message, span, shifts_later);
  }

  void warn(const std::optional<DroppedFinding>& finding) {
    if (finding) {
      warn(finding->kind, finding->at, with_cause(finding->kind, finding->at, 1, finding->message));
    }
  }

  // Where the index fields name every grid point once, in another order,
  // the line-by-line grid check would call the order lines missing or
  // twice: the order itself is the cause, told once, of every record after
  // the first out of place.
  bool records_in_other_order() const {
    return comparison_ != nullptr && comparison_->records.other_order.has_value();
  }
  void tell_record_order() {
    if (!records_in_other_order()) {
      return;
    }
    const RecordOrder& order = *comparison_->records.other_order;
    const int first = order.first_out_of_place;
    about_ = {first, RECORD_COUNT - first};
    // At the index fields of the first line out of place, where the table's
    // text is its own bytes (a byte-order mark is not the reading's); else
    // where its read began.
    const TableReading& reading = comparison_->reading;
    const ReadNumber& index = reading.records[static_cast<std::size_t>(first)].front();
    const Position at = reading.decoded == nullptr && (reading.mark_length == 0 || index.line > 1)
                            ? Position{static_cast<long>(index.line),
                                       display_column(reading_line(reading, index.line),
                                                      index.start - reading.line_starts[index.line - 1])}
                            : record_positions_[static_cast<std::size_t>(first)];
    warn(CheckKind::record_order, at,
         "the records are " + order.description +
             ": the converter writes each line's values into the record of the line's place, not of the "
             "grid point its index fields name, so " +
             counted(static_cast<std::uint64_t>(order.records_out_of_place), "record holds", "records hold") +
             " another point's values" +
             (order.every_point_once()
                  ? " (garvo-check --fix writes them in grid order)"
                  : " (with every point named once, garvo-check --fix would write them in grid order)"));
    about_ = {};
  }

  // The records whose values differ from the table's where no finding told
  // why: each run of them in one warning, at the line its first was read
  // from, named by the shift that made it where there is one.
  void tell_differences_left() {
    if (comparison_ == nullptr) {
      return;
    }
    for (const Difference& difference : differences_left(*comparison_, policy_.covered())) {
      about_ = {difference.first, difference.end - difference.first};
      warn(difference.kind, record_positions_[static_cast<std::size_t>(difference.first)],
           difference.message);
    }
    about_ = {};
    policy_.show_pending();
  }

  std::string with_cause(CheckKind kind, Position at, long columns, const std::string& message) {
    return causes_ == nullptr ? message : warning_with_cause(*causes_, kind, at, columns, message);
  }

  // The position of byte `offset` of the characters the current read stored.
  Position at_offset(std::size_t offset) const {
    return {position_.line, position_.column + display_column(current_text_, offset) - 1};
  }

  void advance(std::string_view delivered) {
    const std::size_t last_line_feed = delivered.rfind('\n');
    if (last_line_feed == std::string_view::npos) {
      position_.column += display_column(delivered, delivered.size()) - 1;
    } else {
      const std::string_view after = delivered.substr(last_line_feed + 1);
      position_.line += static_cast<long>(std::count(delivered.begin(), delivered.end(), '\n'));
      position_.column = display_column(after, after.size());
    }
    window_.delivered(delivered);
  }

  std::uint64_t bytes_left(TableInput& input) {
    std::uint64_t count = 0;
    for (std::size_t got = 0; !read_raw(input, input.block.data(), input.block.size(), got) && got > 0;) {
      count += got;
    }
    return count;
  }

  // `line_length` is where the record line ends: at a zero byte, if any.
  void check_characters(std::string_view stored, std::size_t line_length) {
    if (line_length < stored.size()) {
      const Position at = at_offset(line_length);
      warn(CheckKind::zero_byte, at,
           with_cause(CheckKind::zero_byte, at, 1, "zero byte: the rest of the line is ignored"));
    }
    // A read of carriage returns alone gives one for each: their columns are
    // counted along the read once.
    Position at_return = position_;
    std::size_t counted_to = 0;
    for (std::size_t at = stored.find('\r'); at != std::string_view::npos; at = stored.find('\r', at + 1)) {
      at_return.column += display_column(stored.substr(counted_to), at - counted_to) - 1;
      counted_to = at;
      warn(CheckKind::carriage_return, at_return,
           "carriage return without a line feed after it: it is read as part of the field");
    }
  }

  // The index fields as the person wrote them, dropped characters included:
  // numpy writes "1.000000000000000000e+00", and the converter reads it from
  // its third character, but the line names the grid point it was written for.
  // They stand at the line's start, in its head.
  void check_grid() {
    if (records_in_other_order()) {
      return;
    }
    // Blank as written: a line read from its second character is not blank
    // for the first one it lost.
    const std::string& head = window_.head();
    const bool blank = std::all_of(head.begin(), head.end(), [](char c) { return is_white_space(c); });
    RecordLineReport written;
    // Most lines hold nothing a person reads as a space but spaces and tabs.
    const bool plain = !holds_byte_outside_ascii(head, '\f', '\v');
    scan_index_fields(record_line(plain ? head : as_a_person_parts_it(head)), written);
    const Position at{position_.line, display_column(head, written[0].start)};
    for (const GridFinding& finding : grid_.line(read_, named_record(written), at, blank)) {
      warn_about_index_fields(finding);
    }
  }

  // A grid message marks the line's three index fields, and is about the
  // record it names the grid point of.
  void warn_about_index_fields(const GridFinding& finding) {
    const RecordSpan about = about_;
    about_ = window_.is_current_or_previous(finding.at.line) ? RecordSpan{finding.record, 1} : RecordSpan{};
    std::size_t span = 1;
    if (const std::string* head = window_.head_of(finding.at.line)) {
      RecordLineReport fields;
      scan_index_fields(record_line(*head), fields);
      span = std::max(fields[LEADING_FIELD_COUNT - 1].end, fields[0].start + 1) - fields[0].start;
    }
    const bool shifts_later = finding.departure != GridDeparture::swapped &&
                              finding.departure != GridDeparture::typo &&
                              finding.departure != GridDeparture::no_grid_point;
    warn(CheckKind::grid_index, finding.at,
         with_cause(CheckKind::grid_index, finding.at, static_cast<long>(span), grid_message(finding)), span,
         shifts_later);
    about_ = about;
  }

  const CheckOptions& options_;
  const Comparison* comparison_;
  std::string_view reading_features_;  // what of the table's reading the converter lacks
  std::string_view thousands_mark_;
  bool scaled_numbers_;
  ProblemsByLine* causes_;
  bool* grid_not_checked_;
  SourceWindow window_;
  DroppedCharacterCheck dropped_;
  WarningPolicy policy_;
  // After the comparison it asks of, made once, asked of every field.
  const std::function<bool(CheckKind, int)> field_finding_matters_ = field_finding_matters();
  const std::function<bool(CheckKind)> warning_shown_ = warning_shown();
  std::vector<Position> record_positions_;  // where each record's read started
  GridCheck grid_;
  Position position_;
  int read_ = 0;
  int record_lines_read_ = 0;
  int last_record_line_ = 0;
  Position last_record_line_position_;
  int first_empty_read_ = -1;
  Position end_of_input_;
  long lines_not_read_ = 0;
  bool previous_ended_line_ = true;
  std::string_view current_text_;  // what the current read stored, from position_
  RecordSpan about_;               // the records that the warnings now given are about
  bool cut_line_ = false;
  bool record_seen_ = false;  // a line before this one was a record, not text
  std::string last_dropped_;  // the characters dropped after the last read
};

int report_failure(std::ostream& errors, const std::filesystem::path& path, std::string_view reason) {
  return report_failure(CHECK_PROGRAM, errors, operand_name(path), reason);
}

}  // namespace

int check_pass(TableInput& input, const CheckOptions& options, const Pass& pass, std::ostream& report,
               std::ostream& errors) {
  TableChecker checker(options, report, pass);
  const bool has_text = read_record_lines(input, checker);
  if (has_text && !input.error) {
    checker.check_rest(input);
  }
  close_table(input);
  if (input.error) {
    return report_failure(errors, options.table, input.error.message());
  }
  if (!has_text) {
    return report_failure(errors, options.table, "no data to convert");
  }
  const bool warned = checker.summarize();
  if (const auto error = checker.report_error()) {
    return write_error(CHECK_PROGRAM, errors, error);
  }
  return finish_output(CHECK_PROGRAM, report, errors, warned ? 1 : 0);
}

int check_pass(std::string_view table, const CheckOptions& options, const Pass& pass, std::ostream& report,
               std::ostream& errors) {
  TableInput input;
  read_from_memory(input, table);
  return check_pass(input, options, pass, report, errors);
}
