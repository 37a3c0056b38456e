// A pass of one dialect over the lines: each line parted and its fields
// read by the dialect's marks, text lines told from record lines, records
// gathered over lines where they wrap, and a score of what was found. The
// candidates are scored by such passes; the winner's keeps the records.
#include <algorithm>
#include <cstring>

#include "convert/grid.hpp"
#include "convert/record_line_scanner.hpp"
#include "convert/value_text.hpp"
#include "table/line_kinds.hpp"
#include "table/reading_parts.hpp"
#include "text/diagnostics.hpp"

namespace {

// Problems kept of each kind; those past it are counted.
constexpr long KEPT_PROBLEMS = 10'000;

void mix(std::uint64_t& hash, std::uint64_t value) { hash = (hash ^ value) * 1099511628211ULL; }

// The state of run_pass as it goes over the lines.
class Pass {
 public:
  Pass(std::string_view text, const std::vector<std::uint32_t>& line_starts, const Dialect& dialect,
       TableReading* reading)
      : text_(text),
        line_starts_(line_starts),
        dialect_(dialect),
        reading_(reading),
        splitter_{text, dialect} {}

  Score run(std::size_t line_count, std::size_t record_limit) {
    // Most tables hold neither: each line is searched for them only where
    // the lines read hold one.
    const std::string_view lines = text_.substr(0, line_starts_[line_count]);
    zeros_or_control_z_ =
        lines.find('\0') != std::string_view::npos || lines.find('\x1a') != std::string_view::npos;
    std::uint32_t line = 1;
    for (; line <= line_count; ++line) {
      read_line(line);
      if (reading_ != nullptr && reading_->records.size() >= record_limit) {
        break;  // the record just completed: nothing is pending, no text line waits
      }
    }
    if (!pending_.empty()) {
      record_ends_early();
    }
    score_.footer_lines = static_cast<long>(text_lines_after_.size());
    if (reading_ != nullptr) {
      reading_->counts.footer_lines = static_cast<long>(text_lines_after_.size());
      reading_->lines_read = std::min<std::uint32_t>(line, static_cast<std::uint32_t>(line_count));
    }
    return score_;
  }

 private:
  // A field as read: its place, what it is and, where wanted, its value.
  struct Cell {
    Field field;  // of the number alone, where text stands around it
    FieldReading read;
    float value;
    std::uint32_t line;
    int power = 0;  // of ten, that the text after the number scales it by
    bool affixed = false;
    std::uint32_t written_end = 0;           // of the field, its text after the number too
    const ScaleInDoubt* in_doubt = nullptr;  // the scale its column's text may or may not apply
  };

  // The number inside a field with text around it, where the field's
  // column allows that text.
  void read_affixed(Cell& cell, std::size_t column, bool wanted) {
    const std::vector<ColumnAffixes>& columns = dialect_.affixes->columns;
    if (column >= columns.size()) {
      return;
    }
    const std::optional<AffixedNumber> number =
        affixed_number(field_text(cell.field), columns[column], dialect_);
    if (!number) {
      return;
    }
    cell.written_end = cell.field.end;
    cell.field.end = cell.field.start + static_cast<std::uint32_t>(number->end);
    cell.field.start += static_cast<std::uint32_t>(number->start);
    cell.read = read_field(field_text(cell.field), dialect_.decimal_mark, dialect_.thousands_mark,
                           wanted ? &plain_ : nullptr);
    cell.power = number->power;
    cell.affixed = true;
    const std::optional<ScaleInDoubt>& doubt = columns[column].scale_in_doubt;
    cell.in_doubt = doubt && cell.field.end < cell.written_end ? &*doubt : nullptr;
  }

  // A problem's words are made only where a reading keeps them: a
  // candidate's pass only counts its problems.
  template <typename Words>
  void problem(ReadingProblemKind kind, std::uint32_t line, std::size_t start, std::size_t length,
               const Words& words) {
    if (reading_ == nullptr) {
      return;
    }
    long& count = reading_->problem_counts[static_cast<std::size_t>(kind)];
    if (++count <= KEPT_PROBLEMS) {
      reading_->problems.push_back({kind, line, static_cast<std::uint32_t>(start),
                                    static_cast<std::uint32_t>(std::max<std::size_t>(length, 1)), words()});
    }
  }

  std::string_view field_text(const Field& field) const {
    return text_.substr(field.start, field.end - field.start);
  }

  // Each field read once; its value where the record needs it: every value
  // for the reading, the index fields alone for a score.
  void read_cells(std::uint32_t line, std::size_t first_field) {
    cells_.clear();
    for (std::size_t k = 0; k < fields_.size(); ++k) {
      const bool index_field = k >= first_field && k < first_field + LEADING_FIELD_COUNT &&
                               (!dialect_.wrapped || pending_.empty());
      const bool wanted = reading_ != nullptr || index_field;
      // Most fields are a number as the converter spells one: read by its
      // rules at once.
      if (dialect_.decimal_mark == '.') {
        if (const std::optional<float> value = whole_number_value(field_text(fields_[k]))) {
          cells_.push_back(Cell{fields_[k], {.kind = FieldKind::number}, *value, line});
          continue;
        }
      }
      Cell& cell = cells_.emplace_back(Cell{fields_[k],
                                            read_field(field_text(fields_[k]), dialect_.decimal_mark,
                                                       dialect_.thousands_mark, wanted ? &plain_ : nullptr),
                                            0.0F, line});
      if (cell.read.kind == FieldKind::other && dialect_.affixes != nullptr && k >= first_field) {
        read_affixed(cell, k - first_field, wanted);
      }
      if (wanted && cell.read.kind == FieldKind::number) {
        cell.value = plain_number_value(cell.power == 0 ? plain_ : scaled_number_text(plain_, cell.power));
      }
    }
  }

  // A comment whose first field is no missing value's spelling, or text
  // by the dialect's fields.
  bool is_text_line(std::string_view line) const {
    if (is_comment_line(line) && cells_.front().read.kind != FieldKind::missing) {
      return true;
    }
    const auto numbers = std::count_if(cells_.begin(), cells_.end(),
                                       [](const Cell& cell) { return cell.read.kind != FieldKind::other; });
    return is_text_among_fields(line, static_cast<std::size_t>(numbers), cells_.size());
  }

  void record_ends_early() {
    const Cell& first = pending_.front();
    score_.problems += pending_.back().line - first.line + 1;
    problem(ReadingProblemKind::field_count, first.line, first.field.start, 1, [&] {
      return "a record that goes on over lines ends after " + counted(pending_.size(), "field", "fields") +
             ", not " + std::to_string(FIELD_COUNT);
    });
    pending_.clear();
  }

  void count_look_alike_spaces(std::string_view content) {
    if (!holds_byte_outside_ascii(content)) {
      return;  // as most lines are
    }
    for (std::size_t at = 0; at < content.size(); ++at) {
      if (static_cast<unsigned char>(content[at]) >= 0x80 &&
          space_length(content, at, dialect_.thousands_mark) > 1) {
        ++reading_->counts.look_alike_spaces;
      }
    }
  }

  std::string_view line_text(std::uint32_t line) const { return line_without_end(text_, line_starts_, line); }

  // Text lines between records may stand for records left out; after the
  // record that fills the grid they start what follows the grid, as a
  // rerun's header starts its second table, and stand for none.
  void text_lines_between_records() {
    if (score_.records >= RECORD_COUNT) {
      text_lines_after_.clear();
      return;
    }
    for (const std::uint32_t text_line : text_lines_after_) {
      const std::string_view content = line_text(text_line);
      const std::size_t first = content.find_first_not_of(" \t");
      ++score_.problems;
      problem(ReadingProblemKind::text_line, text_line,
              line_starts_[text_line - 1] + (first == std::string_view::npos ? 0 : first), 1, [&] {
                return std::string(is_comment_line(content) ? "a comment line"
                                                            : "a header line (no field is a number)") +
                       " below the first record: --fix drops such lines only above the first record and "
                       "after the "
                       "last";
              });
    }
    text_lines_after_.clear();
  }

  void read_line(std::uint32_t line) {
    const std::size_t begin = line_starts_[line - 1];
    const std::string_view content = line_text(line);
    const std::size_t end = begin + content.size();
    const auto* zero = zeros_or_control_z_
                           ? static_cast<const char*>(std::memchr(content.data(), '\0', content.size()))
                           : nullptr;
    const auto* control_z =
        zeros_or_control_z_ ? static_cast<const char*>(std::memchr(content.data(), '\x1a', content.size()))
                            : nullptr;
    if (zero != nullptr || control_z != nullptr) {
      const bool zero_first = zero != nullptr && (control_z == nullptr || zero < control_z);
      const char* at = zero_first ? zero : control_z;
      ++score_.problems;
      problem(zero_first ? ReadingProblemKind::zero_byte : ReadingProblemKind::control_z, line,
              begin + static_cast<std::size_t>(at - content.data()), 1,
              [&] { return std::string(zero_first ? "zero byte" : "control-Z before the end of the file"); });
      return;
    }
    const bool fits = splitter_.split(begin, end, fields_);
    if (!fits) {
      fields_.clear();
      splitter_.by_white_space(begin, end, fields_);  // a header or footer line has widths of its own
    }
    if (fields_.empty()) {
      if (reading_ != nullptr) {
        ++reading_->counts.blank_lines;
      }
      return;
    }
    const std::size_t first_field = dialect_.row_labels ? 1 : 0;
    const std::size_t record_fields = first_field + static_cast<std::size_t>(dialect_.columns);
    score_.fitting_lines += fields_.size() == record_fields ? 1 : 0;
    score_.longer_lines += fields_.size() > record_fields ? 1 : 0;
    read_cells(line, first_field);
    if (is_text_line(content)) {
      if (score_.records == 0 && score_.problems == 0 && pending_.empty()) {
        if (reading_ != nullptr) {
          ++(is_comment_line(content) ? reading_->counts.comment_lines : reading_->counts.header_lines);
          scale_factor_above_records(line, content);
        }
      } else {
        text_lines_after_.push_back(line);
      }
      return;
    }
    text_lines_between_records();
    if (!fits) {
      ++score_.problems;
      problem(ReadingProblemKind::field_count, line, begin, end - begin, [&] {
        return std::string("the line's text does not fit the widths of the table's other lines");
      });
      return;
    }
    if (reading_ != nullptr) {
      count_look_alike_spaces(content);
    }
    if (dialect_.row_labels) {
      if (cells_.size() < 2) {
        ++score_.problems;
        problem(ReadingProblemKind::field_count, line, fields_[0].start, 1,
                [&] { return std::string("a row label alone, no record"); });
        return;
      }
      if (reading_ != nullptr) {
        ++reading_->counts.row_labels;
      }
    }
    const std::size_t count = cells_.size() - first_field;
    if (count != static_cast<std::size_t>(dialect_.columns)) {
      ++score_.field_counts[static_cast<int>(count)];
    }
    if (dialect_.wrapped) {
      // A record that goes on over lines starts with its index fields on
      // one line, as Fortran's list-directed output writes it.
      if (pending_.empty() && count < LEADING_FIELD_COUNT) {
        ++score_.problems;
        problem(ReadingProblemKind::field_count, line, fields_[first_field].start, 1, [&] {
          return counted(count, "field", "fields") + ", not " + std::to_string(FIELD_COUNT) +
                 " (three index fields and ten values), nor the start of a record that goes on over lines";
        });
        return;
      }
      pending_.insert(pending_.end(), cells_.begin() + static_cast<std::ptrdiff_t>(first_field),
                      cells_.end());
      if (pending_.size() < FIELD_COUNT) {
        return;
      }
      if (pending_.size() > FIELD_COUNT) {
        const Cell& extra = pending_[FIELD_COUNT];
        score_.problems += pending_.back().line - pending_.front().line + 1;
        problem(ReadingProblemKind::field_count, extra.line, extra.field.start, end - extra.field.start, [&] {
          return "a record that goes on over lines has " + counted(pending_.size(), "field", "fields") +
                 ", not " + std::to_string(FIELD_COUNT);
        });
        pending_.clear();
        return;
      }
      take_record(pending_.data());
      pending_.clear();
      return;
    }
    if (count != static_cast<std::size_t>(dialect_.columns)) {
      const bool too_many = count > static_cast<std::size_t>(dialect_.columns);
      const Field& at =
          too_many ? fields_[first_field + static_cast<std::size_t>(dialect_.columns)] : fields_[first_field];
      ++score_.problems;
      problem(ReadingProblemKind::field_count, line, at.start, too_many ? end - at.start : 1, [&] {
        return (splitter_.more_fields ? "more than " + counted(count, "field", "fields")
                                      : counted(count, "field", "fields")) +
               ", not " + std::to_string(dialect_.columns) +
               (dialect_.columns == FIELD_COUNT ? " (three index fields and ten values)"
                                                : " as on the table's other lines");
      });
      return;
    }
    if (reading_ != nullptr) {
      reading_->counts.columns_dropped += dialect_.columns - FIELD_COUNT;
    }
    take_record(cells_.data() + first_field);
  }

  void take_record(const Cell* cells) {
    ReadRecord record{};
    bool numbers = true;
    std::array<float, LEADING_FIELD_COUNT> indices{};
    bool index_known = true;
    for (std::size_t k = 0; k < FIELD_COUNT; ++k) {
      const Cell& cell = cells[k];
      const Field& field = cell.field;
      mix(score_.spans, field.start);
      mix(score_.spans, field.end);
      // Which marks a number used: two readings alike in places and in this
      // give the same values.
      mix(score_.spans, static_cast<std::uint64_t>(cell.read.thousands_marks) * 2 + cell.read.decimal_comma);
      record[k] = {field.start, field.end - field.start, cell.line,
                   cell.value,  cell.read.missing,       static_cast<std::int16_t>(cell.power)};
      if (cell.read.kind == FieldKind::other) {
        const std::string_view written = field_text(field);
        problem(ReadingProblemKind::not_a_number, cell.line, field.start, written.size(), [&] {
          return "field " + std::to_string(k + 1) + " " + shown_start(written) + " is not a number";
        });
        numbers = false;
        continue;
      }
      if (cell.read.kind == FieldKind::missing) {
        index_known = index_known && k >= LEADING_FIELD_COUNT;
        missing_value(cell, k);
        continue;
      }
      if (k < LEADING_FIELD_COUNT) {
        indices[k] = cell.value;
      }
      if (reading_ != nullptr) {
        ReadingCounts& counts = reading_->counts;
        counts.quoted_fields += field.quoted ? 1 : 0;
        counts.look_alike_minus_signs += cell.read.look_alike_minus ? 1 : 0;
        counts.decimal_commas += cell.read.decimal_comma ? 1 : 0;
        counts.thousands_marks += cell.read.thousands_marks ? 1 : 0;
        counts.exponent_d += cell.read.exponent_d ? 1 : 0;
        counts.affixed_numbers += cell.affixed ? 1 : 0;
        counts.scaled_numbers += cell.power != 0 ? 1 : 0;
        counts.other_spellings += cell.read.other_spelling ? 1 : 0;
      }
      if (cell.in_doubt != nullptr && !scale_in_doubt_told_) {
        scale_in_doubt(cell, k);
      }
    }
    const long lines = static_cast<long>(cells[FIELD_COUNT - 1].line - cells[0].line) + 1;
    if (!numbers) {
      score_.problems += lines;
      return;
    }
    ++score_.records;
    const std::optional<int> named = index_known ? named_record(indices) : std::nullopt;
    // A table written in reverse walks the grid too, a point back a record.
    const bool walks =
        named && (last_record_ ? *named == *last_record_ + 1 || *named + 1 == *last_record_ : *named == 0);
    if (walks) {
      ++score_.walking;
    }
    last_record_ = named;
    if (reading_ != nullptr) {
      reading_->counts.wrapped_records += lines > 1 ? 1 : 0;
      reading_->counts.most_lines_per_record = std::max(reading_->counts.most_lines_per_record, lines);
      reading_->records.push_back(record);
    }
  }

  // A scale factor above the records: the numbers below it are as
  // written, or scaled by it, and the table does not say which.
  void scale_factor_above_records(std::uint32_t line, std::string_view content) {
    const std::optional<ScaleFactor> factor = scale_factor_in(content);
    if (!factor) {
      return;
    }
    const std::string_view written = content.substr(factor->start, factor->length);
    problem(ReadingProblemKind::ambiguous, line, line_starts_[line - 1] + factor->start, factor->length, [&] {
      std::string message = "the table reads two ways: the numbers below ";
      message += enclosed('"', written, '"');
      message += " are as written, or each times 1e";
      message += std::to_string(factor->power);
      message += ", the scale factor it names above the records";
      return message;
    });
  }

  // Told once: a table whose every field of a column shows one scale is
  // read with its numbers as written, but may mean them scaled.
  void scale_in_doubt(const Cell& cell, std::size_t k) {
    scale_in_doubt_told_ = true;
    std::string plain;
    const std::string_view number = field_text(cell.field);
    read_field(number, dialect_.decimal_mark, dialect_.thousands_mark, &plain);
    const float scaled = read_as_written(scaled_number_text(plain, cell.in_doubt->power)).value_or(0.0F);
    std::string message = "the table reads two ways: value " + std::to_string(k + 1 - LEADING_FIELD_COUNT) +
                          " " +
                          shown_start(text_.substr(cell.field.start, cell.written_end - cell.field.start)) +
                          " is " + shortest_text(cell.value) + " as written, or " + shortest_text(scaled) +
                          ", scaled by its " + cell.in_doubt->name;
    if (!cell.in_doubt->letters.empty()) {
      message += ' ';
      message += enclosed('"', cell.in_doubt->letters, '"');
    }
    message += ", which every field of its column has";
    problem(ReadingProblemKind::ambiguous, cell.line, cell.field.start, cell.field.end - cell.field.start,
            [&] { return message; });
  }

  void missing_value(const Cell& cell, std::size_t k) {
    const std::string_view written = field_text(cell.field);
    if (cell.read.missing == Missing::empty) {
      problem(ReadingProblemKind::empty_field, cell.line, cell.field.start, 1,
              [&] { return "field " + std::to_string(k + 1) + " is empty"; });
    } else {
      problem(ReadingProblemKind::missing_value, cell.line, cell.field.start, written.size(), [&] {
        return "field " + std::to_string(k + 1) + " " + shown_start(written) + " is " +
               std::string(missing_name(cell.read.missing)) +
               ": a missing value, which the value file cannot hold";
      });
    }
  }

  std::string_view text_;
  const std::vector<std::uint32_t>& line_starts_;
  const Dialect& dialect_;
  TableReading* reading_;
  Splitter splitter_;
  std::vector<Field> fields_;
  std::vector<Cell> cells_;
  std::vector<Cell> pending_;
  std::vector<std::uint32_t> text_lines_after_;
  std::optional<int> last_record_;  // the record the last record's index fields name
  std::string plain_;
  Score score_;
  bool scale_in_doubt_told_ = false;
  bool zeros_or_control_z_ = true;  // in the lines the pass reads
};

}  // namespace

Score run_pass(std::string_view text, const std::vector<std::uint32_t>& line_starts, const Dialect& dialect,
               TableReading* reading, std::size_t line_count, std::size_t record_limit) {
  return Pass(text, line_starts, dialect, reading).run(line_count, record_limit);
}
