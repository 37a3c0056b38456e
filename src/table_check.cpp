#include "table_check.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "command_line.hpp"
#include "conversion.hpp"
#include "diagnostics.hpp"
#include "grid_check.hpp"
#include "record_line_scanner.hpp"
#include "table_input.hpp"

namespace {

// The kinds of warning, each with the short name shown after its message.
enum class Kind {
  byte_order_mark,
  text_line,
  dropped_characters,
  short_line,
  long_line,
  missing_fields,
  no_number,
  text_after_number,
  white_space_field,
  white_space_separator,
  extra_fields,
  number_cut,
  out_of_range,
  zero_byte,
  carriage_return,
  control_z,
  short_table,
  long_table,
  grid_index,
};

constexpr const char* KIND_NAMES[] = {
    "byte-order-mark", "text-line",   "dropped-characters", "short-line",        "long-line",
    "missing-fields",  "no-number",   "text-after-number",  "white-space-field", "white-space-separator",
    "extra-fields",    "number-cut",  "out-of-range",       "zero-byte",         "carriage-return",
    "control-z",       "short-table", "long-table",         "grid-index",
};
constexpr std::size_t KIND_COUNT = sizeof KIND_NAMES / sizeof KIND_NAMES[0];

constexpr int FIELD_COUNT = LEADING_FIELD_COUNT + VALUE_FIELD_COUNT;

// Positions count the characters the text rules deliver; a carriage return
// they drop stands only before a line feed, so columns are the file's own.

bool starts_with_a_minus_look_alike(std::string_view text) {
  return std::any_of(std::begin(MINUS_LOOK_ALIKES), std::end(MINUS_LOOK_ALIKES),
                     [&](std::string_view minus) { return text.starts_with(minus); });
}

std::string number_text(float value) {
  if (std::isinf(value)) {
    return value < 0 ? "-infinity" : "infinity";
  }
  char text[32];
  const int length = std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
  return std::string(text, static_cast<std::size_t>(length));
}

bool has_nonzero_digit(std::string_view number) {
  for (const char c : number) {
    if (c == 'e' || c == 'E') {
      return false;
    }
    if (c >= '1' && c <= '9') {
      return true;
    }
  }
  return false;
}

// Why a line has too few fields, where a spreadsheet's separators tell it:
// parted by commas or semicolons too, it would have all of its fields.
std::string separator_hint(std::string_view line) {
  line = line.substr(0, line.find('\0'));
  if (line.find_first_of(",;") == std::string_view::npos) {
    return "";
  }
  int pieces = 0;
  for (std::size_t at = line.find_first_not_of(" \t\r\n,;"); at != std::string_view::npos;
       at = line.find_first_not_of(" \t\r\n,;", at)) {
    ++pieces;
    at = line.find_first_of(" \t\r\n,;", at);
  }
  if (pieces < FIELD_COUNT) {
    return "";
  }
  return line.find('"') != std::string_view::npos
             ? "; its fields are quoted and parted by commas or semicolons, but the converter reads no "
               "quotes "
               "and parts fields by spaces only (garvo-check --fix reads them)"
             : "; its fields are parted by commas or semicolons, but the converter parts fields by spaces "
               "only "
               "(garvo-check --fix reads them)";
}

// The checker's part of the counted line reads.
class TableChecker {
 public:
  TableChecker(const CheckOptions& options, std::ostream& report)
      : options_(options), report_(report), out_of_range_as_one_(options.out_of_range_as_one) {}

  void line_read(std::string_view stored) {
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
    // The file's line as far as this read goes, for showing it.
    if (reading_line_number_ != position_.line) {
      previous_line_number_ = reading_line_number_;
      previous_line_.swap(current_line_);
    }
    reading_line_number_ = position_.line;
    current_line_ = line_so_far_;
    current_line_ += stored.substr(0, std::min(stored.size(), stored.find('\n') + 1));
    reading_line_ = true;
    const std::string_view line = record_line(stored);
    check_line_start(line);
    check_characters(stored, line.size());
    RecordLineReport fields;
    scan_record_line(line, fields);
    if (read_ == 0 && line.starts_with("\xEF\xBB\xBF")) {
      warn(Kind::byte_order_mark, at_offset(0),
           "the table starts with a UTF-8 byte-order mark (U+FEFF), which the converter reads as text, not "
           "white space (garvo-check --fix removes it)");
    }
    if (!is_text_line(line, fields)) {
      check_fields(line, fields);
      record_seen_ = true;
    }
    if (options_.grid_check) {
      check_grid();
    }
    cut_line_ = stored.size() == LINE_BUFFER_SIZE - 1 && stored.back() != '\n';
    if (cut_line_) {
      warn(Kind::long_line, at_offset(stored.size()),
           "line longer than " + std::to_string(LINE_BUFFER_SIZE - 1) + " characters: " + record_name(read_) +
               " holds its first " + std::to_string(LINE_BUFFER_SIZE - 1) +
               ", the rest is read as further records");
    }
    previous_ended_line_ = stored.back() == '\n';
    reading_line_ = false;
    advance(stored);
    ++read_;
    show_pending();
  }

  void characters_dropped(std::string_view dropped) {
    // Past the run's last read, the characters belong to lines it never reads.
    if (!dropped.empty() && read_ < RECORD_COUNT) {
      check_dropped(dropped);
    }
    advance(dropped);
    show_pending();
  }

  // What the run never reads, once the counted reads are done.
  void check_rest(TableInput& input) {
    if (options_.grid_check) {
      previous_line_number_ = reading_line_number_;  // the last line read is now the one before
      previous_line_.swap(current_line_);
      for (const GridMessage& message : grid_.end()) {
        warn_about_index_fields(message);
      }
    }
    if (first_empty_read_ >= 0) {
      warn(Kind::short_table, end_of_input_,
           "the table ends after " + counted(record_lines_read_, "record line", "record lines") +
               ": records " + std::to_string(first_empty_read_ + 1) + " to " + std::to_string(RECORD_COUNT) +
               " repeat " + record_name(last_record_line_) + " from line " +
               std::to_string(last_record_line_position_.line));
    }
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
        warn(Kind::long_table, first_unread,
             "lines from here on are not read: the run stops after " + std::to_string(RECORD_COUNT) +
                 " line reads (" + counted(lines_not_read_, "line", "lines") + " not read)");
      }
    }
    if (input.ended_at_control_z) {
      const std::uint64_t ignored = input.raw_after_control_z + bytes_left(input);
      if (ignored > 0) {
        warn(Kind::control_z, position_,
             "a control-Z ends the table here: the " + counted(ignored, "byte", "bytes") + " after it " +
                 (ignored == 1 ? "is" : "are") + " ignored");
      }
    }
  }

  // The notes on warnings not shown, and the summary line.
  bool summarize(const std::string& table) {
    if (values_out_of_range_ > 0) {
      // A fixed table holds these values as the person's table did: one
      // warning says so.
      out_of_range_as_one_ = false;
      warn(Kind::out_of_range, position_,
           counted(values_out_of_range_, "value of the table lies", "values of the table lie") +
               " beyond the binary32 range, as the table had them: each becomes infinity or 0");
    }
    show_pending();
    std::size_t total = 0;
    std::string counts;
    for (std::size_t kind = 0; kind < KIND_COUNT; ++kind) {
      total += counts_[kind];
      if (counts_[kind] == 0) {
        continue;
      }
      counts += (counts.empty() ? "" : ", ") + std::to_string(counts_[kind]) + " " + KIND_NAMES[kind];
      if (options_.max_warnings > 0 && counts_[kind] > options_.max_warnings) {
        report_ << table << ": note: "
                << counted(counts_[kind] - options_.max_warnings, "more warning", "more warnings") << " ["
                << KIND_NAMES[kind] << "] not shown (--max-warnings changes how many are)\n";
        note_output_error();
      }
    }
    if (options_.grid_check && !grid_.starts_at_the_first_point()) {
      report_ << table << ": note: the grid indices are not checked: the first record line's index fields "
              << "do not read 1 1 1\n";
      note_output_error();
    }
    const int repeated = first_empty_read_ < 0 ? 0 : RECORD_COUNT - first_empty_read_;
    report_ << table << ": " << counted(record_lines_read_, "record line", "record lines") << " read, "
            << counted(repeated, "record", "records") << " repeated at the end, "
            << counted(lines_not_read_, "line", "lines") << " not read; " << total
            << (total == 1 ? " warning" : " warnings") << (counts.empty() ? "" : ": " + counts) << "\n";
    note_output_error();
    return total > 0;
  }

  std::error_code report_error() const { return output_error_; }

 private:
  struct Warning {
    Position at;
    std::string text;
  };

  // Warnings wait until their line is done, to be shown in column order.
  // `span` is how many bytes of the line, from `at`, the warning is about.
  void warn(Kind kind, Position at, const std::string& message, std::size_t span = 1) {
    if (kind == Kind::out_of_range && out_of_range_as_one_) {
      ++values_out_of_range_;
      return;
    }
    const auto index = static_cast<std::size_t>(kind);
    if (options_.max_warnings == 0 || counts_[index] < options_.max_warnings) {
      std::string text = operand_name(options_.table) + ":" + std::to_string(at.line) + ":" +
                         std::to_string(at.column) + ": warning: " + message + " [" + KIND_NAMES[index] +
                         "]\n";
      if (const std::string* source = options_.show_source ? source_of(at.line) : nullptr) {
        text += source_lines(at.line, *source, byte_at_column(*source, at.column), span);
      }
      pending_.push_back({at, std::move(text)});
    }
    ++counts_[index];
  }

  // The text of line `line` when it is the line being read or, for the grid
  // check's look back, the record line before it.
  const std::string* source_of(long line) const {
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
      return;
    }
    line_so_far_ = delivered.substr(last_line_feed + 1);
    position_.line += static_cast<long>(std::count(delivered.begin(), delivered.end(), '\n'));
    const std::string_view after = delivered.substr(last_line_feed + 1);
    position_.column = display_column(after, after.size());
  }

  std::uint64_t bytes_left(TableInput& input) {
    std::uint64_t count = 0;
    for (std::size_t got = 0;
         !host::read_some(input.file, input.block.data(), input.block.size(), got) && got > 0;) {
      count += got;
    }
    return count;
  }

  // `line_length` is where the record line ends: at a zero byte, if any.
  void check_characters(std::string_view stored, std::size_t line_length) {
    if (line_length < stored.size()) {
      warn(Kind::zero_byte, at_offset(line_length), "zero byte: the rest of the line is ignored");
    }
    for (std::size_t at = stored.find('\r'); at != std::string_view::npos; at = stored.find('\r', at + 1)) {
      warn(Kind::carriage_return, at_offset(at),
           "carriage return without a line feed after it: it is read as part of the field");
    }
  }

  void check_dropped(std::string_view dropped) {
    if (cut_line_) {
      warn(Kind::long_line, position_,
           "the characters " + shown(dropped) + " between the records of a cut line are lost");
      return;
    }
    if (!previous_ended_line_) {
      return;  // the input ended within the line
    }
    if (dropped[0] == '\n') {
      lost_from_next_line_ = {
          Kind::short_line, position_,
          "empty line: it gives no record, and line " + std::to_string(position_.line + 1) +
              " is read from its second character" +
              (dropped.size() > 1 && !is_white_space(dropped[1]) ? ", losing " + shown(dropped.substr(1))
                                                                 : ""),
          std::string(dropped.substr(1))};
    } else if (dropped.size() > 1 && dropped[1] == '\n') {
      if (!is_white_space(dropped[0])) {
        warn(Kind::short_line, position_,
             "line of one character " + shown(dropped.substr(0, 1)) + ": it gives no record, and line " +
                 std::to_string(position_.line + 1) + " is read from its first character");
      }
    } else if (!is_white_space(dropped[0]) || (dropped.size() > 1 && !is_white_space(dropped[1]))) {
      lost_from_next_line_ = {Kind::dropped_characters, position_,
                              "the line's first two characters are dropped, and they are not white space: " +
                                  shown(dropped) + " is lost",
                              std::string(dropped)};
    }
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

  // The value that stands in for value field `field` that gave nothing.
  std::string stand_in(const RecordLineReport& fields, int field) const {
    for (int earlier = field - 1; earlier >= 0; --earlier) {
      if (fields[earlier].found) {
        return number_text(fields[earlier].value) + ", the value of field " + std::to_string(earlier + 1) +
               " (column " + std::to_string(at_offset(fields[earlier].number_start).column) + ")";
      }
    }
    return "1, the value of a line before any field gives a number";
  }

  static bool field_missing(std::string_view line, const FieldReport& field) {
    const std::string_view text = line.substr(field.start, field.end - field.start);
    return text.empty() || text == "\n";
  }

  // A comment or a header line, read as a record line: one warning says so,
  // in place of one for each of its fields.
  bool is_text_line(std::string_view line, const RecordLineReport& fields) {
    const std::size_t first = line.find_first_not_of(' ');
    const bool comment =
        first != std::string_view::npos && (line[first] == '#' || line[first] == '!' || line[first] == '%');
    const bool header =
        std::none_of(fields.begin(), fields.end(), [](const FieldReport& field) { return field.found; }) &&
        std::any_of(line.begin(), line.end(), [](char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; });
    if (!comment && !header) {
      return false;
    }
    warn(Kind::text_line, at_offset(first == std::string_view::npos ? 0 : first),
         std::string(comment ? "a comment line" : "a header line: no field is a number") + ", read as " +
             record_name(read_) +
             (record_seen_
                  ? " (delete it, or move it above the first record, where garvo-check --fix drops it)"
                  : " (garvo-check --fix drops comment and header lines above the first record)"));
    return true;
  }

  void check_fields(std::string_view line, const RecordLineReport& fields) {
    for (int field = 0; field < FIELD_COUNT; ++field) {
      const FieldReport& report = fields[field];
      const bool value_field = field >= LEADING_FIELD_COUNT;
      if (field_missing(line, report)) {
        // Every later field is missing too: the line has `field` fields.
        const int first_value = std::max(field, LEADING_FIELD_COUNT);
        // The line ends at its line feed, as an editor shows it.
        const std::size_t end = line.ends_with('\n') ? line.size() - 1 : line.size();
        warn(Kind::missing_fields, at_offset(std::min(report.start, end)),
             "only " + std::to_string(field) + " of " + std::to_string(FIELD_COUNT) + " fields: " +
                 (first_value + 1 == FIELD_COUNT
                      ? "value " + std::to_string(VALUE_FIELD_COUNT) + " of " + record_name(read_) + " is "
                      : "values " + std::to_string(first_value - LEADING_FIELD_COUNT + 1) + " to " +
                            std::to_string(VALUE_FIELD_COUNT) + " of " + record_name(read_) + " are ") +
                 stand_in(fields, first_value) + separator_hint(current_line_));
        return;
      }
      if (!report.found) {
        if (value_field) {
          const std::string_view text = line.substr(report.start, report.end - report.start);
          warn(Kind::no_number, at_offset(report.start),
               "field " + std::to_string(field + 1) + " " + shown_start(text) + " gives no number: value " +
                   std::to_string(field - LEADING_FIELD_COUNT + 1) + " of " + record_name(read_) + " is " +
                   stand_in(fields, field) +
                   (text.starts_with('"')
                        ? "; the converter reads no quotes (garvo-check --fix unquotes fields)"
                        : "") +
                   (starts_with_a_minus_look_alike(text)
                        ? "; it is not the minus sign the converter reads (garvo-check --fix writes -)"
                        : ""),
               text.size());
        }
        continue;
      }
      if (report.number_start >= report.end) {
        warn(Kind::white_space_field, at_offset(report.start),
             "field " + std::to_string(field + 1) + " is white space alone: it reads the number " +
                 number_text(report.value) +
                 " of the next field, which is then read again, and every later value "
                 "moves one place on");
        continue;
      }
      if (!check_number(line, report, value_field)) {
        check_rest_of_field(line, report);
      }
    }
    const std::size_t after_last = fields[FIELD_COUNT - 1].end;
    std::string_view rest = line.substr(after_last);
    rest.remove_prefix(std::min(rest.find_first_not_of(' '), rest.size()));
    if (!rest.empty() && rest != "\n") {
      warn(Kind::extra_fields, at_offset(line.size() - rest.size()),
           "fields after the " + std::to_string(FIELD_COUNT) + "th are ignored: " + shown_start(rest),
           rest.size());
    }
  }

  // Returns whether the number was cut, which makes the rest of its field
  // no news.
  bool check_number(std::string_view line, const FieldReport& report, bool value_field) {
    const std::string_view number = line.substr(report.number_start, report.number_end - report.number_start);
    const std::size_t sign = number.front() == '+' || number.front() == '-' ? 1 : 0;
    const bool cut = number.size() - sign == MAX_NUMBER_LENGTH && report.number_end < report.end &&
                     line[report.number_end] != '\n';
    if (cut) {
      warn(Kind::number_cut, at_offset(report.number_end),
           "number cut after " + std::to_string(MAX_NUMBER_LENGTH) +
               " characters: the rest of the field is ignored");
    }
    if (value_field && std::isinf(report.value)) {
      warn(Kind::out_of_range, at_offset(report.number_start),
           "number " + shown_start(number) + " is beyond the binary32 range: it becomes " +
               (report.value < 0 ? "-infinity" : "infinity"),
           number.size());
    } else if (value_field && report.value == 0.0F && has_nonzero_digit(number)) {
      warn(Kind::out_of_range, at_offset(report.number_start),
           "number " + shown_start(number) + " is below the binary32 range: it becomes " +
               (std::signbit(report.value) ? "-0" : "0"),
           number.size());
    }
    return cut;
  }

  void check_rest_of_field(std::string_view line, const FieldReport& report) {
    const std::string_view rest = text_after_number(line, report);
    if (rest.empty()) {
      return;
    }
    if (rest.find_first_not_of('\r') == std::string_view::npos) {
      return;  // a lone carriage return, told of on its own
    }
    if (is_white_space(rest.front())) {
      warn(Kind::white_space_separator, at_offset(report.number_end),
           "only spaces separate fields: " + shown_start(rest) +
               " after the number is part of its field, and ignored",
           rest.size());
    } else {
      // ",5" alone is a decimal comma; ",2,3" or ";2" are fields parted by
      // commas or semicolons, as a spreadsheet writes them.
      const bool decimal_comma = rest.size() > 1 && rest[0] == ',' &&
                                 rest.find_first_not_of("0123456789", 1) == std::string_view::npos;
      const bool separated = !decimal_comma && (rest[0] == ',' || rest[0] == ';');
      warn(Kind::text_after_number, at_offset(report.number_end),
           "text after the number is ignored: " + shown_start(rest) +
               (decimal_comma ? "; the converter's decimal point is \".\", and a comma ends the number"
                : separated   ? "; the converter parts fields by spaces only (garvo-check --fix reads commas "
                                "and semicolons)"
                              : ""),
           rest.size());
    }
  }

  // The reason the report could not be written, noted at the failing write.
  void note_output_error() {
    if (!output_error_) {
      output_error_ = output_error(report_);
    }
  }

  // The record that the three index fields name, as grid indices from 1;
  // nothing when they name none.
  static std::optional<int> named_record(const RecordLineReport& fields) {
    constexpr int LIMITS[] = {OUTER_COUNT, MIDDLE_COUNT, INNER_COUNT};
    int record = 0;
    for (int field = 0; field < LEADING_FIELD_COUNT; ++field) {
      const float index = fields[field].value;
      if (!fields[field].found || index != std::floor(index) || index < 1 || index > LIMITS[field]) {
        return std::nullopt;
      }
      record = record * LIMITS[field] + static_cast<int>(index) - 1;
    }
    return record;
  }

  // The index fields as the person wrote them, dropped characters included:
  // numpy writes "1.000000000000000000e+00", and the converter reads it from
  // its third character, but the line names the grid point it was written for.
  void check_grid() {
    const bool blank =
        std::all_of(current_text_.begin(), current_text_.end(), [](char c) { return is_white_space(c); });
    RecordLineReport written;
    scan_record_line(record_line(current_line_), written);
    const Position at{position_.line, display_column(current_line_, written[0].start)};
    for (const GridMessage& message : grid_.line(read_, named_record(written), at, blank)) {
      warn_about_index_fields(message);
    }
  }

  // A grid message marks the line's three index fields.
  void warn_about_index_fields(const GridMessage& message) {
    std::size_t span = 1;
    if (const std::string* source = source_of(message.at.line)) {
      RecordLineReport fields;
      scan_record_line(record_line(*source), fields);
      span = std::max(fields[LEADING_FIELD_COUNT - 1].end, fields[0].start + 1) - fields[0].start;
    }
    warn(Kind::grid_index, message.at, message.text, span);
  }

  const CheckOptions& options_;
  std::ostream& report_;
  GridCheck grid_;
  std::error_code output_error_;
  std::array<std::size_t, KIND_COUNT> counts_{};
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
  std::string line_so_far_;       // the current line's characters delivered before position_
  std::string current_line_;      // the file's line the current read is in
  long reading_line_number_ = 0;  // its number
  std::string previous_line_;     // the record line before it, and its number
  long previous_line_number_ = 0;
  bool reading_line_ = false;  // within a read, whose line warnings can show
  // Characters dropped from the start of the line the next read takes, and
  // the warning they give if they change its values.
  struct LostCharacters {
    Kind kind;
    Position at;
    std::string message;
    std::string characters;
  };
  std::optional<LostCharacters> lost_from_next_line_;
  bool cut_line_ = false;
  bool record_seen_ = false;  // a line before this one was a record, not text
  std::vector<Warning> pending_;
};

int report_failure(std::ostream& errors, const std::filesystem::path& path, std::string_view reason) {
  errors << CHECK_PROGRAM_NAME << ": " << operand_name(path) << ": " << reason << '\n';
  return 2;
}

}  // namespace

int check_table(const CheckOptions& options, std::ostream& report, std::ostream& errors) {
  TableInput input;
  if (const auto error = open_operand(options.table, input.file)) {
    return report_failure(errors, options.table, error.message());
  }
  TableChecker checker(options, report);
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
  const bool warned = checker.summarize(operand_name(options.table));
  if (const auto error = checker.report_error()) {
    return write_error(CHECK_PROGRAM_NAME, errors, error);
  }
  return finish_output(CHECK_PROGRAM_NAME, report, errors, warned ? 1 : 0);
}
