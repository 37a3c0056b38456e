#include "table/table_check.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "convert/conversion.hpp"
#include "convert/grid_check.hpp"
#include "convert/record_line_scanner.hpp"
#include "convert/table_input.hpp"
#include "convert/value_file.hpp"
#include "convert/value_text.hpp"
#include "host/operands.hpp"
#include "table/check_kinds.hpp"
#include "table/diagnostic_sink.hpp"
#include "table/field_check.hpp"
#include "table/grid_message.hpp"
#include "table/reading.hpp"
#include "table/reading_comparison.hpp"
#include "text/diagnostics.hpp"
#include "text/program.hpp"

namespace {

// The largest table read whole, to be read as a person reads it: far more
// than 33,792 record lines of any layout take, and little enough memory.
constexpr std::size_t READING_LIMIT = 24 << 20;

// What the checker keeps of the line before the current read, so that a
// warning there shows SHOWN_AROUND characters before its place whatever
// their bytes; a line of any length costs the same.
constexpr std::size_t KEPT_BEFORE_READ = LONGEST_CHARACTER * (SHOWN_AROUND + 1);

// A file's line as the checker keeps it: its head, as far as its first read
// goes, where its index fields stand; and the window of its current read,
// from the characters kept before it. Until a second read, the window is the
// head.
struct KeptLine {
  std::string window;
  long window_column = 1;  // the column of the window's first character
  std::string kept_head;
  bool head_kept = false;
  const std::string& head() const { return head_kept ? kept_head : window; }
  // Each line's text taken over by the next, without copying.
  void swap(KeptLine& other) noexcept {
    window.swap(other.window);
    std::swap(window_column, other.window_column);
    kept_head.swap(other.kept_head);
    std::swap(head_kept, other.head_kept);
  }
};

// What of the table's reading the converter lacks, the cause where it reads
// the table otherwise.
struct ReadingCause {
  std::string features;  // "comma-separated, decimal comma ','", or empty
  std::string_view thousands_mark;
};

// The table as a person reads it, and how the converter's records compare
// with it: a finding is a warning only where a record's values differ.
struct Comparison {
  const TableReading& reading;
  const RecordComparison& records;
  const std::vector<ValueRecord>& converted;
};

// What one pass of the checker over the table compares with, and how it
// tells what it finds.
struct Pass {
  const Comparison* comparison = nullptr;  // where the table is read as meant
  ReadingCause cause{};
  bool first_look = false;           // only whether there is any warning: it ends at the first
  bool out_of_range_as_one = false;  // a fixed table's values beyond binary32 are the person's own
};

// "one record", "2 records" as a shift's size.
std::string shift_words(int shift) {
  const int size = std::abs(shift);
  return size == 1 ? "one record" : std::to_string(size) + " records";
}

// The checker's part of the counted line reads. Positions count the
// characters the text rules deliver; a carriage return they drop stands
// only before a line feed, so columns are the file's own.
class TableChecker {
 public:
  TableChecker(const CheckOptions& options, std::ostream& report, const Pass& pass)
      : options_(options),
        name_(operand_name(options.table)),
        report_(report),
        comparison_(pass.comparison),
        reading_features_(pass.cause.features),
        thousands_mark_(pass.cause.thousands_mark),
        first_look_(pass.first_look),
        out_of_range_as_one_(pass.out_of_range_as_one) {
    if (comparison_ != nullptr) {
      covered_.assign(static_cast<std::size_t>(RECORD_COUNT), false);
      record_positions_.resize(static_cast<std::size_t>(RECORD_COUNT));
    }
  }

  void line_read(std::string_view stored) {
    if (warned_at_first_look_) {
      return;
    }
    about_ = {read_, 1};
    if (comparison_ != nullptr) {
      record_positions_[static_cast<std::size_t>(read_)] = position_;
    }
    tell_one_character_line(stored.empty());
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
    // The file's line around this read, for showing it; its head where the
    // read is its first.
    const bool first_read_of_line = reading_line_number_ != position_.line;
    if (first_read_of_line) {
      previous_line_number_ = reading_line_number_;
      previous_line_.swap(current_line_);
    }
    reading_line_number_ = position_.line;
    current_line_.head_kept &= !first_read_of_line;
    if (!current_line_.head_kept && !first_read_of_line) {
      current_line_.kept_head.swap(current_line_.window);
      current_line_.head_kept = true;
    }
    // Up to its line feed; all of it where the line goes on past the read.
    const std::size_t line_feed = stored.find('\n');
    current_line_.window = line_so_far_;
    current_line_.window += line_feed == std::string_view::npos ? stored : stored.substr(0, line_feed + 1);
    current_line_.window_column = line_so_far_column_;
    reading_line_ = true;
    const std::string_view line = record_line(stored);
    check_line_start(line);
    check_characters(stored, line.size());
    RecordLineReport fields;
    scan_record_line(line, fields);
    if (read_ == 0 && line.starts_with("\xEF\xBB\xBF")) {
      warn(CheckKind::byte_order_mark, at_offset(0),
           "the table starts with a UTF-8 byte-order mark (U+FEFF), which the converter reads as text, not "
           "white space (garvo-check --fix removes it)");
    }
    // The characters the read covers, from those dropped before it.
    const std::string_view covered =
        std::string_view(current_line_.window)
            .substr(line_so_far_.size() - std::min(since_last_read_, line_so_far_.size()));
    const FieldFindings findings = check_record_line_fields(
        {line, covered, read_, record_seen_, [this](std::size_t offset) { return at_offset(offset).column; },
         reading_features_, thousands_mark_},
        fields);
    for (const FieldWarning& warning : findings.warnings) {
      warn(warning.kind, at_offset(warning.offset), warning.message, warning.span);
    }
    record_seen_ |= !findings.text_line;
    if (options_.grid_check) {
      check_grid();
    }
    cut_line_ = stored.size() == LINE_BUFFER_SIZE - 1 && stored.back() != '\n';
    if (cut_line_) {
      warn(CheckKind::long_line, at_offset(stored.size()),
           "line longer than " + grouped(LINE_BUFFER_SIZE - 1) + " characters: " + record_name(read_) +
               " holds its first " + grouped(LINE_BUFFER_SIZE - 1) + ", the rest is read as further records");
    }
    previous_ended_line_ = stored.back() == '\n';
    reading_line_ = false;
    advance(stored);
    since_last_read_ = 0;
    ++read_;
    show_pending();
  }

  void characters_dropped(std::string_view dropped) {
    if (warned_at_first_look_) {
      return;
    }
    about_ = {read_, 1};  // the characters dropped after a read change the next read's record
    if (!dropped.empty() && read_ < RECORD_COUNT) {
      check_dropped(dropped);
    }
    advance(dropped);
    show_pending();
  }

  // A shift is about the records after its own that differ, up to the next
  // that does not or the end of the table's record lines.
  void extend_shifts() {
    const int end = first_empty_read_ < 0 ? RECORD_COUNT : first_empty_read_;
    for (const std::size_t shift : shifts_) {
      WarnedRecords& span = (*options_.warned_records)[shift];
      while (span.first + span.count < end &&
             comparison_->records.differs[static_cast<std::size_t>(span.first + span.count)]) {
        ++span.count;
      }
    }
  }

  // What the run never reads, once the counted reads are done.
  void check_rest(TableInput& input) {
    if (warned_at_first_look_) {
      return;
    }
    about_ = {};  // no record but those a warning names: the lines after the last read are never read
    if (options_.grid_check) {
      previous_line_number_ = reading_line_number_;  // the last line read is now the one before
      previous_line_.swap(current_line_);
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
    extend_shifts();
    tell_differences_left();
    if (has_more_characters(input)) {
      const Position first_unread = position_;
      LineBuffer scratch;
      bool unread_text = false;  // blank lines past the last record hold nothing to lose
      for (std::size_t length = 0; (length = read_line(input, scratch)) > 0;) {
        const std::string_view text(scratch.data(), length);
        lines_not_read_ += scratch[length - 1] == '\n' || !has_more_characters(input) ? 1 : 0;
        unread_text |= std::any_of(text.begin(), text.end(), [](char c) { return !is_white_space(c); });
        advance(text);
      }
      if (unread_text) {
        warn(CheckKind::long_table, first_unread,
             "lines from here on are not read: the run stops after " + grouped(RECORD_COUNT) +
                 " line reads (" + counted(lines_not_read_, "line", "lines") + " not read)");
      }
    }
    if (input.ended_at_control_z) {
      const std::uint64_t ignored = input.raw_after_control_z + bytes_left(input);
      if (ignored > 0) {
        warn(CheckKind::control_z, position_,
             "a control-Z ends the table here: the " + counted(ignored, "byte", "bytes") + " after it " +
                 (ignored == 1 ? "is" : "are") + " ignored");
      }
    }
  }

  // The notes on warnings not shown, and the summary line.
  bool summarize() {
    const std::string& table = name_;
    if (warned_at_first_look_) {
      return true;
    }
    about_ = {};  // each value's record was noted as it was read
    if (values_out_of_range_ > 0) {
      // A fixed table holds these values as the person's table did: one
      // warning says so.
      out_of_range_as_one_ = false;
      warn(CheckKind::out_of_range, position_,
           counted(values_out_of_range_, "value of the table lies", "values of the table lie") +
               " beyond the binary32 range, as the table had them: each becomes infinity or 0");
    }
    show_pending();
    for (std::size_t kind = 0; kind < CHECK_KIND_COUNT; ++kind) {
      if (agreed_[kind] > 0) {
        report_ << diagnostic_line(
            table, Severity::note,
            "the converter reads the table otherwise in " + counted(agreed_[kind], "place", "places") + " [" +
                CHECK_KIND_NAMES[kind] + "], but writes the values the table gives there",
            "", options_.colour);
        note_output_error();
      }
    }
    std::size_t total = 0;
    std::string counts;
    for (std::size_t kind = 0; kind < CHECK_KIND_COUNT; ++kind) {
      total += counts_[kind];
      if (counts_[kind] == 0) {
        continue;
      }
      counts += (counts.empty() ? "" : ", ") + grouped(counts_[kind]) + " " + CHECK_KIND_NAMES[kind];
      if (options_.max_warnings > 0 && counts_[kind] > options_.max_warnings) {
        report_ << diagnostic_line(
            table, Severity::note,
            counted(counts_[kind] - options_.max_warnings, "more warning", "more warnings") + " [" +
                CHECK_KIND_NAMES[kind] + "] not shown (--max-warnings changes how many are)",
            "", options_.colour);
        note_output_error();
      }
    }
    if (options_.grid_check && !grid_.starts_at_the_first_point()) {
      report_ << diagnostic_line(
          table, Severity::note,
          "the grid indices are not checked: the first record line's index fields do not "
          "read 1 1 1",
          "", options_.colour);
      note_output_error();
    }
    const int repeated = first_empty_read_ < 0 ? 0 : RECORD_COUNT - first_empty_read_;
    report_ << table << ": " << counted(record_lines_read_, "record line", "record lines") << " read, "
            << counted(repeated, "record", "records") << " repeated at the end, "
            << counted(lines_not_read_, "line", "lines") << " not read; "
            << counted(total, "warning", "warnings") << (counts.empty() ? "" : ": " + counts) << "\n";
    note_output_error();
    return total > 0;
  }

  std::error_code report_error() const { return output_error_; }

  // The records whose values differ from the table's where no finding told
  // why: each run of them in one warning, at the line its first was read
  // from, named by the shift that made it where there is one.
  void tell_differences_left() {
    if (comparison_ == nullptr) {
      return;
    }
    const auto left = [this](int record) {
      return comparison_->records.differs[static_cast<std::size_t>(record)] &&
             !covered_[static_cast<std::size_t>(record)];
    };
    for (int record = 0; record < RECORD_COUNT;) {
      if (!left(record)) {
        ++record;
        continue;
      }
      const std::optional<int> shift =
          shift_of(comparison_->records, comparison_->reading, comparison_->converted, record);
      int end = record + 1;
      while (end < RECORD_COUNT && left(end) &&
             shift_of(comparison_->records, comparison_->reading, comparison_->converted, end) == shift) {
        ++end;
      }
      about_ = {record, end - record};
      warn(shift ? CheckKind::shifted_records : CheckKind::other_values,
           record_positions_[static_cast<std::size_t>(record)], difference_message(record, end, shift));
      record = end;
    }
    about_ = {};
    show_pending();
  }

 private:
  struct Warning {
    Position at;
    std::string text;
  };

  // Warnings wait until their line is done, to be shown in column order.
  // `span` is how many bytes of the line, from `at`, the warning is about.
  // A finding that `shifts_later` records says that every record after its
  // own is shifted: it tells why those after it differ.
  void warn(CheckKind kind, Position at, const std::string& message, std::size_t span = 1,
            bool shifts_later = false) {
    if (first_look_) {
      warned_at_first_look_ = true;
      return;
    }
    const auto index = static_cast<std::size_t>(kind);
    if (!matters(kind, at)) {
      ++agreed_[index];
      return;
    }
    if (comparison_ != nullptr && about_.count > 0) {
      std::fill(covered_.begin() + about_.first,
                shifts_later ? covered_.end() : covered_.begin() + about_.first + about_.count, true);
    }
    if (options_.warned_records != nullptr && about_.count > 0) {
      if (shifts_later && comparison_ != nullptr) {
        shifts_.push_back(options_.warned_records->size());
      }
      note_warned_records(kind);
    }
    if (kind == CheckKind::out_of_range && out_of_range_as_one_) {
      ++values_out_of_range_;
      return;
    }
    if (options_.max_warnings == 0 || counts_[index] < options_.max_warnings) {
      const std::string location = name_ + ":" + std::to_string(at.line) + ":" + std::to_string(at.column);
      std::string text =
          diagnostic_line(location, Severity::warning, message, CHECK_KIND_NAMES[index], options_.colour);
      if (const KeptLine* source = options_.show_source ? source_of(at.line) : nullptr) {
        // The window shows the place, unless it lies before it, in the head.
        const bool in_window = at.column >= source->window_column;
        const std::string& shown_line = in_window ? source->window : source->head();
        const long column = in_window ? at.column - source->window_column + 1 : at.column;
        text += source_lines(at.line, shown_line, byte_at_column(shown_line, column), span, options_.colour);
      }
      pending_.push_back({at, std::move(text)});
    }
    ++counts_[index];
  }

  // The records a warning is about: of a span, those whose values differ,
  // where it is compared; all of it where none does or there is nothing to
  // compare with.
  void note_warned_records(CheckKind kind) {
    std::vector<WarnedRecords>& warned = *options_.warned_records;
    const std::size_t before = warned.size();
    if (comparison_ != nullptr && about_.count > 1) {
      const std::vector<bool>& differs = comparison_->records.differs;
      for (int record = about_.first; record < about_.first + about_.count; ++record) {
        if (!differs[static_cast<std::size_t>(record)]) {
          continue;
        }
        if (warned.size() > before && warned.back().first + warned.back().count == record) {
          ++warned.back().count;
        } else {
          warned.push_back({kind, record, 1});
        }
      }
    }
    if (warned.size() == before) {
      warned.push_back({kind, about_.first, about_.count});
    }
  }

  // Whether a finding at `at` tells of values the value file will not hold
  // as the table gives them. Without a reading to compare with, every one
  // does. Index fields naming another grid point and values beyond binary32
  // always do; the lines never read, from `at` on, do where they hold any of
  // the table's numbers.
  bool matters(CheckKind kind, Position at) const {
    if (comparison_ == nullptr) {
      return true;
    }
    switch (kind) {
      case CheckKind::grid_index:
      case CheckKind::out_of_range:
        return true;
      case CheckKind::long_table:
        return static_cast<long>(comparison_->records.last_line) >= at.line;
      default:
        break;
    }
    const std::vector<bool>& differs = comparison_->records.differs;
    return about_.count == 0 ||
           std::any_of(differs.begin() + about_.first, differs.begin() + about_.first + about_.count,
                       [](bool record_differs) { return record_differs; });
  }

  // "record 2 (1,1,2) holds the values line 3 gives record 1 (1,1,1), ...".
  std::string difference_message(int record, int end, std::optional<int> shift) const {
    const RecordComparison& records = comparison_->records;
    const TableReading& reading = comparison_->reading;
    const int more = end - record - 1;
    const std::string and_more =
        more == 0 ? ""
                  : ", and so do the next " + counted(static_cast<std::uint64_t>(more), "record", "records");
    const int meant = records.meant[static_cast<std::size_t>(record)];
    if (shift) {
      const int place = (meant >= 0 ? meant : record) + *shift;
      const ReadRecord& given = reading.records[static_cast<std::size_t>(place)];
      const std::string line = std::to_string(given[0].line);
      // Without the index fields to name the record, its place in the
      // table's order does.
      const std::optional<int> given_record = record_named_by(given);
      return record_name(record) +
             (records.by_index_fields ? " holds the values line " + line + " gives " +
                                            (given_record ? record_name(*given_record) : "no grid point")
                                      : " holds the values of line " + line + ", the table's record " +
                                            std::to_string(place + 1) + " in order") +
             and_more + ": a shift of " + shift_words(*shift);
    }
    if (meant < 0) {
      return record_name(record) + " gets values the table does not give it: " +
             (records.by_index_fields
                  ? "no line's index fields name " + grid_indices(record)
                  : "read as meant, it holds " + counted(reading.records.size(), "record", "records")) +
             and_more;
    }
    const ReadRecord& given = reading.records[static_cast<std::size_t>(meant)];
    const ValueRecord& written = comparison_->converted[static_cast<std::size_t>(record)];
    std::size_t value = 0;
    while (value + 1 < written.size() && holds_value(given[LEADING_FIELD_COUNT + value], written[value])) {
      ++value;
    }
    const ReadNumber& number = given[LEADING_FIELD_COUNT + value];
    const std::string value_written = shortest_text(written[value]);
    return record_name(record) + " gets " + value_written + " as value " + std::to_string(value + 1) +
           ", but line " + std::to_string(number.line) + " has " +
           shown_start(reading.text.substr(number.start, number.length)) + " there" + and_more;
  }

  // The text of line `line` when it is the line being read or, for the grid
  // check's look back, the record line before it.
  const KeptLine* source_of(long line) const {
    if (reading_line_ && line == position_.line) {
      return &current_line_;
    }
    return line == previous_line_number_ ? &previous_line_ : nullptr;
  }

  void show_pending() {
    std::stable_sort(pending_.begin(), pending_.end(), [](const Warning& a, const Warning& b) {
      return a.at.line != b.at.line ? a.at.line < b.at.line : a.at.column < b.at.column;
    });
    for (const Warning& warning : pending_) {
      report_ << warning.text;
      note_output_error();
    }
    pending_.clear();
  }

  // The position of byte `offset` of the characters the current read stored.
  Position at_offset(std::size_t offset) const {
    return {position_.line, position_.column + display_column(current_text_, offset) - 1};
  }

  void advance(std::string_view delivered) {
    const std::size_t last_line_feed = delivered.rfind('\n');
    if (last_line_feed == std::string_view::npos) {
      position_.column += display_column(delivered, delivered.size()) - 1;
      line_so_far_ += delivered;
      since_last_read_ += delivered.size();
    } else {
      const std::string_view after = delivered.substr(last_line_feed + 1);
      line_so_far_ = after;
      line_so_far_column_ = 1;
      since_last_read_ = after.size();
      position_.line += static_cast<long>(std::count(delivered.begin(), delivered.end(), '\n'));
      position_.column = display_column(after, after.size());
    }
    keep_line_end();
  }

  // Of the line so far, only what a warning in the next read shows.
  void keep_line_end() {
    if (line_so_far_.size() <= KEPT_BEFORE_READ) {
      return;
    }
    std::size_t cut = line_so_far_.size() - KEPT_BEFORE_READ;
    // From the first byte of a character, where the cut falls within one.
    for (std::size_t back = 1; back < LONGEST_CHARACTER && cut > 0 && is_continuation_byte(line_so_far_[cut]);
         ++back) {
      --cut;
    }
    line_so_far_column_ += display_column(line_so_far_, cut) - 1;
    line_so_far_.erase(0, cut);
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
      warn(CheckKind::zero_byte, at_offset(line_length), "zero byte: the rest of the line is ignored");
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

  void check_dropped(std::string_view dropped) {
    if (cut_line_) {
      warn(CheckKind::long_line, position_,
           "the characters " + shown(dropped) + " between the records of a cut line are lost");
      return;
    }
    if (!previous_ended_line_) {
      return;  // the input ended within the line
    }
    if (dropped[0] == '\n') {
      if (dropped.size() > 1 && dropped[1] == '\n') {
        return;  // two empty lines, dropped whole: the line after them is read from its first character
      }
      lost_from_next_line_ = {
          CheckKind::short_line, position_,
          "empty line: it gives no record, and line " + std::to_string(position_.line + 1) +
              " is read from its second character" +
              (dropped.size() > 1 && !is_white_space(dropped[1]) ? ", losing " + shown(dropped.substr(1))
                                                                 : ""),
          std::string(dropped.substr(1))};
    } else if (dropped.size() > 1 && dropped[1] == '\n') {
      if (!is_white_space(dropped[0])) {
        one_character_line_ = {
            position_, "line of one character " + shown(dropped.substr(0, 1)) + ": it gives no record"};
      }
    } else if (!is_white_space(dropped[0]) || (dropped.size() > 1 && !is_white_space(dropped[1]))) {
      lost_from_next_line_ = {CheckKind::dropped_characters, position_,
                              "the line's first two characters are dropped, and they are not white space: " +
                                  shown(dropped) + " is lost",
                              std::string(dropped)};
    }
  }

  // A line of one character is told at the next read, which shows whether a
  // line follows it to be read from its first character.
  void tell_one_character_line(bool input_ended) {
    if (!one_character_line_) {
      return;
    }
    std::string message = std::move(one_character_line_->text);
    if (!input_ended) {
      message += ", and line " + std::to_string(position_.line) + " is read from its first character";
    }
    warn(CheckKind::short_line, one_character_line_->at, message);
    one_character_line_.reset();
  }

  // Characters dropped from the start of a line matter only where the line
  // read with them would give other values.
  void check_line_start(std::string_view line) {
    if (!lost_from_next_line_) {
      return;
    }
    const LostCharacters lost = std::move(*lost_from_next_line_);
    lost_from_next_line_.reset();
    const std::string whole = lost.characters + std::string(line);
    const ValueRecord as_written = scan_record_line(record_line(whole));
    const ValueRecord as_read = scan_record_line(line);
    const bool same = std::equal(as_written.begin(), as_written.end(), as_read.begin(), [](float a, float b) {
      return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
    });
    if (!same) {
      warn(lost.kind, lost.at, lost.message);
    }
  }

  // The reason the report could not be written, noted at the failing write.
  void note_output_error() {
    if (!output_error_) {
      output_error_ = output_error(report_);
    }
  }

  // The index fields as the person wrote them, dropped characters included:
  // numpy writes "1.000000000000000000e+00", and the converter reads it from
  // its third character, but the line names the grid point it was written for.
  // They stand at the line's start, in its head.
  void check_grid() {
    // Blank as written: a line read from its second character is not blank
    // for the first one it lost.
    const std::string& head = current_line_.head();
    const bool blank = std::all_of(head.begin(), head.end(), [](char c) { return is_white_space(c); });
    RecordLineReport written;
    scan_record_line(record_line(current_line_.head()), written);
    const Position at{position_.line, display_column(current_line_.head(), written[0].start)};
    for (const GridFinding& finding : grid_.line(read_, named_record(written), at, blank)) {
      warn_about_index_fields(finding);
    }
  }

  // A grid message marks the line's three index fields, and is about the
  // record it names the grid point of.
  void warn_about_index_fields(const GridFinding& finding) {
    const RecordSpan about = about_;
    about_ = finding.at.line == reading_line_number_ || finding.at.line == previous_line_number_
                 ? RecordSpan{finding.record, 1}
                 : RecordSpan{};
    std::size_t span = 1;
    if (const KeptLine* source = source_of(finding.at.line)) {
      RecordLineReport fields;
      scan_record_line(record_line(source->head()), fields);
      span = std::max(fields[LEADING_FIELD_COUNT - 1].end, fields[0].start + 1) - fields[0].start;
    }
    const bool shifts_later = finding.departure != GridDeparture::swapped &&
                              finding.departure != GridDeparture::typo &&
                              finding.departure != GridDeparture::no_grid_point;
    warn(CheckKind::grid_index, finding.at, grid_message(finding), span, shifts_later);
    about_ = about;
  }

  const CheckOptions& options_;
  const std::string name_;  // the table's in reports
  std::ostream& report_;
  const Comparison* comparison_;
  std::string_view reading_features_;  // what of the table's reading the converter lacks
  std::string_view thousands_mark_;
  bool first_look_;
  bool warned_at_first_look_ = false;
  std::vector<bool> covered_;                           // records a warning told of
  std::vector<std::size_t> shifts_;                     // the warned records of the shifts told
  std::vector<Position> record_positions_;              // where each record's read started
  std::array<std::size_t, CHECK_KIND_COUNT> agreed_{};  // findings that change no value
  GridCheck grid_;
  std::error_code output_error_;
  std::array<std::size_t, CHECK_KIND_COUNT> counts_{};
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
  bool out_of_range_as_one_;
  long values_out_of_range_ = 0;  // not told one by one
  // The current line's last characters delivered before position_, as many
  // as a warning shows, from column line_so_far_column_; of them, the last
  // since_last_read_ were delivered since the last read ended (dropped).
  std::string line_so_far_;
  long line_so_far_column_ = 1;
  std::size_t since_last_read_ = 0;
  KeptLine current_line_;         // the file's line the current read is in
  long reading_line_number_ = 0;  // its number
  KeptLine previous_line_;        // the record line before it, and its number
  long previous_line_number_ = 0;
  // The records that the warnings now given are about.
  struct RecordSpan {
    int first = 0;
    int count = 0;
  };
  RecordSpan about_;
  bool reading_line_ = false;  // within a read, whose line warnings can show
  // Characters dropped from the start of the line the next read takes, and
  // the warning they give if they change its values.
  struct LostCharacters {
    CheckKind kind;
    Position at;
    std::string message;
    std::string characters;
  };
  std::optional<LostCharacters> lost_from_next_line_;
  std::optional<Warning> one_character_line_;  // its place and the message's start
  bool cut_line_ = false;
  bool record_seen_ = false;  // a line before this one was a record, not text
  std::vector<Warning> pending_;
};

int report_failure(std::ostream& errors, const std::filesystem::path& path, std::string_view reason) {
  return report_failure(CHECK_PROGRAM, errors, operand_name(path), reason);
}

// One pass of the checker over the table, comparing where a comparison is
// given.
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

// The same over a table in memory.
int check_pass(std::string_view table, const CheckOptions& options, const Pass& pass, std::ostream& report,
               std::ostream& errors) {
  TableInput input;
  input.in_memory = true;
  input.unread_bytes = table;
  return check_pass(input, options, pass, report, errors);
}

// Where the reading cannot read the table as meant, each kind of reason at
// its first place.
void tell_reading_problems(const TableReading& reading, const std::string& name, const CheckOptions& options,
                           std::ostream& report) {
  for (const ReadingProblem& problem : reading.problems) {
    std::string location = name;
    if (problem.line > 0) {
      const std::string_view line = reading_line(reading, problem.line);
      const std::size_t offset = problem.start - reading.line_starts[problem.line - 1];
      location = table_location(name, {problem.line, display_column(line, offset)});
    }
    report << diagnostic_line(location, Severity::note,
                              "not read as meant: " + problem.message +
                                  (&problem == &reading.problems.front()
                                       ? "; so every place where the converter reads the table otherwise is "
                                         "a warning"
                                       : ""),
                              "", options.colour);
  }
}

// The check: a first look tells whether the converter reads anything
// otherwise than written. Where it reads every line as written, the
// person's reading is the converter's own, and that look is the report;
// else the table is read as a person reads it, and the check warns only
// where the values the converter writes differ from that reading. A table
// --fix has just written is not described: the fix has said how it read it.
int check_text(const CheckOptions& options, std::string_view table, bool fixed, std::ostream& report,
               std::ostream& errors) {
  const std::string name = operand_name(options.table);
  const bool describe_reading = !fixed;
  std::ostringstream first_report;
  const int first_status =
      check_pass(table, options, {.first_look = true, .out_of_range_as_one = fixed}, first_report, errors);
  // The converter's own records, where they are compared or drawn.
  const std::vector<ValueRecord> converted = first_status == 1 || options.converted_values != nullptr
                                                 ? converted_records(table)
                                                 : std::vector<ValueRecord>();
  if (options.converted_values != nullptr) {
    options.converted_values->assign(converted.size() * RECORD_SIZE, '\0');
    for (std::size_t record = 0; record < converted.size(); ++record) {
      store_record(converted[record], options.converted_values->data() + record * RECORD_SIZE);
    }
  }
  if (first_status != 1) {
    if (first_status == 0 && describe_reading) {
      report << name << ": " << plain_reading_description() << '\n';
    }
    report << first_report.str();
    return first_status == 0 ? finish_output(CHECK_PROGRAM, report, errors, 0) : first_status;
  }
  const TableReading reading = read_table(table);
  if (describe_reading && !reading.description.empty()) {
    report << name << ": " << reading.description << '\n';
  }
  const ReadingCause cause{features_the_converter_lacks(reading), reading.dialect.thousands_mark};
  const std::optional<RecordComparison> records = compare_records(reading, converted, options.grid_check);
  if (!records) {
    tell_reading_problems(reading, name, options, report);
    return check_pass(table, options, {.cause = cause, .out_of_range_as_one = fixed}, report, errors);
  }
  const Comparison comparison{reading, *records, converted};
  return check_pass(table, options, {.comparison = &comparison, .cause = cause, .out_of_range_as_one = fixed},
                    report, errors);
}

}  // namespace

int check_table_text(const CheckOptions& options, std::string_view table, std::ostream& report,
                     std::ostream& errors) {
  return check_text(options, table, false, report, errors);
}

int check_fixed_table(const CheckOptions& options, std::string_view table, std::ostream& report,
                      std::ostream& errors) {
  return check_text(options, table, true, report, errors);
}

int check_table(const CheckOptions& options, std::ostream& report, std::ostream& errors) {
  TableInput input;
  if (const auto error = open_operand(options.table, input.file)) {
    return report_failure(errors, options.table, error.message());
  }
  // The table whole, where it is no larger than a table can be read whole.
  std::string head;
  for (std::size_t count = 1; count > 0 && head.size() <= READING_LIMIT;) {
    const std::size_t held = head.size();
    head.resize(held + std::min(INPUT_BLOCK_SIZE, READING_LIMIT + 1 - held));
    const auto error = host::read_some(input.file, head.data() + held, head.size() - held, count);
    head.resize(held + (error ? 0 : count));
    if (error) {
      close_table(input);
      return report_failure(errors, options.table, error.message());
    }
  }
  if (head.size() <= READING_LIMIT) {
    close_table(input);
    return check_table_text(options, head, report, errors);
  }
  // Larger: checked as a stream, the bytes read ahead first.
  const std::string name = operand_name(options.table);
  report << diagnostic_line(name, Severity::note,
                            "the table is larger than " + grouped(READING_LIMIT) +
                                " bytes, and not read as meant; so every place where the converter reads it "
                                "otherwise is a warning",
                            "", options.colour);
  input.unread_bytes = head;
  return check_pass(input, options, {}, report, errors);
}
