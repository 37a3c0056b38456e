// The reading's line and field stages and its choice of dialect: each
// candidate reading is a pass over the lines that parts fields, reads them
// by the dialect's marks and scores what it found; the best on the sample
// is confirmed on every line, and the winner's pass keeps the records.
#include "table/reading.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <map>

#include "convert/grid.hpp"
#include "convert/table_input.hpp"
#include "convert/value_text.hpp"
#include "table/line_kinds.hpp"
#include "table/reading_parts.hpp"
#include "text/diagnostics.hpp"

namespace {

// Candidate readings are scored on this many lines from the table's start,
// and the best confirmed on all.
constexpr std::size_t SAMPLE_LINES = 512;
// Problems kept of each kind; those past it are counted.
constexpr long KEPT_PROBLEMS = 10'000;

// What one reading of the lines gave.
struct Score {
  long walking = 0;  // records whose index fields name the grid point after the last record's
  long records = 0;  // records read whole, missing values named
  long problems = 0;
  std::uint64_t spans = 14695981039346656037ULL;  // a hash of every number's place
  std::map<int, long> field_counts;               // of record lines, for a column count to try

  bool operator<(const Score& other) const {
    if (walking != other.walking) {
      return walking < other.walking;
    }
    if (records != other.records) {
      return records < other.records;
    }
    return problems > other.problems;
  }
  bool ties(const Score& other) const { return !(*this < other) && !(other < *this); }
};

void mix(std::uint64_t& hash, std::uint64_t value) { hash = (hash ^ value) * 1099511628211ULL; }

// One pass of a dialect over the first `line_count` lines. With `reading`,
// its records, problems and counts are kept there.
class Pass {
 public:
  Pass(std::string_view text, const std::vector<std::uint32_t>& line_starts, const Dialect& dialect,
       TableReading* reading)
      : text_(text),
        line_starts_(line_starts),
        dialect_(dialect),
        reading_(reading),
        splitter_{text, dialect} {}

  Score run(std::size_t line_count) {
    for (std::uint32_t line = 1; line <= line_count; ++line) {
      read_line(line);
    }
    if (!pending_.empty()) {
      record_ends_early();
    }
    if (reading_ != nullptr) {
      reading_->counts.footer_lines = static_cast<long>(text_lines_after_.size());
    }
    return score_;
  }

 private:
  // A field as read: its place, what it is and, where wanted, its value.
  struct Cell {
    Field field;
    FieldReading read;
    float value;
    std::uint32_t line;
  };

  void problem(ReadingProblemKind kind, std::uint32_t line, std::size_t start, std::size_t length,
               std::string message) {
    if (reading_ == nullptr) {
      return;
    }
    long& count = reading_->problem_counts[static_cast<std::size_t>(kind)];
    if (++count <= KEPT_PROBLEMS) {
      reading_->problems.push_back({kind, line, static_cast<std::uint32_t>(start),
                                    static_cast<std::uint32_t>(std::max<std::size_t>(length, 1)),
                                    std::move(message)});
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
      const FieldReading read = read_field(field_text(fields_[k]), dialect_.decimal_mark,
                                           dialect_.thousands_mark, wanted ? &plain_ : nullptr);
      const float value =
          wanted && read.kind == FieldKind::number ? read_as_written(plain_).value_or(0.0F) : 0.0F;
      cells_.push_back({fields_[k], read, value, line});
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
    problem(ReadingProblemKind::field_count, first.line, first.field.start, 1,
            "a record that goes on over lines ends after " + counted(pending_.size(), "field", "fields") +
                ", not " + std::to_string(FIELD_COUNT));
    pending_.clear();
  }

  void count_look_alike_spaces(std::string_view content) {
    for (std::size_t at = 0; at < content.size(); ++at) {
      if (static_cast<unsigned char>(content[at]) >= 0x80 &&
          space_length(content, at, dialect_.thousands_mark) > 1) {
        ++reading_->counts.look_alike_spaces;
      }
    }
  }

  std::string_view line_text(std::uint32_t line) const {
    const std::size_t begin = line_starts_[line - 1];
    std::size_t end = line_starts_[line];
    while (end > begin && (text_[end - 1] == '\n' || text_[end - 1] == '\r')) {
      --end;
    }
    return text_.substr(begin, end - begin);
  }

  // Text lines between records may stand for records left out.
  void text_lines_between_records() {
    for (const std::uint32_t text_line : text_lines_after_) {
      const std::string_view content = line_text(text_line);
      const std::size_t first = content.find_first_not_of(" \t");
      ++score_.problems;
      problem(
          ReadingProblemKind::text_line, text_line,
          line_starts_[text_line - 1] + (first == std::string_view::npos ? 0 : first), 1,
          std::string(is_comment_line(content) ? "a comment line" : "a header line (no field is a number)") +
              " below the first record: --fix drops such lines only above the first record and after the "
              "last");
    }
    text_lines_after_.clear();
  }

  void read_line(std::uint32_t line) {
    const std::size_t begin = line_starts_[line - 1];
    const std::string_view content = line_text(line);
    const std::size_t end = begin + content.size();
    const auto* zero = static_cast<const char*>(std::memchr(content.data(), '\0', content.size()));
    const auto* control_z = static_cast<const char*>(std::memchr(content.data(), '\x1a', content.size()));
    if (zero != nullptr || control_z != nullptr) {
      const bool zero_first = zero != nullptr && (control_z == nullptr || zero < control_z);
      const char* at = zero_first ? zero : control_z;
      ++score_.problems;
      problem(zero_first ? ReadingProblemKind::zero_byte : ReadingProblemKind::control_z, line,
              begin + static_cast<std::size_t>(at - content.data()), 1,
              zero_first ? "zero byte" : "control-Z before the end of the file");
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
    read_cells(line, first_field);
    if (is_text_line(content)) {
      if (score_.records == 0 && score_.problems == 0 && pending_.empty()) {
        if (reading_ != nullptr) {
          ++(is_comment_line(content) ? reading_->counts.comment_lines : reading_->counts.header_lines);
        }
      } else {
        text_lines_after_.push_back(line);
      }
      return;
    }
    text_lines_between_records();
    if (!fits) {
      ++score_.problems;
      problem(ReadingProblemKind::field_count, line, begin, end - begin,
              "the line's text does not fit the widths of the table's other lines");
      return;
    }
    if (reading_ != nullptr) {
      count_look_alike_spaces(content);
    }
    if (dialect_.row_labels) {
      if (cells_.size() < 2) {
        ++score_.problems;
        problem(ReadingProblemKind::field_count, line, fields_[0].start, 1, "a row label alone, no record");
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
        problem(
            ReadingProblemKind::field_count, line, fields_[first_field].start, 1,
            counted(count, "field", "fields") + ", not " + std::to_string(FIELD_COUNT) +
                " (three index fields and ten values), nor the start of a record that goes on over lines");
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
        problem(ReadingProblemKind::field_count, extra.line, extra.field.start, end - extra.field.start,
                "a record that goes on over lines has " + counted(pending_.size(), "field", "fields") +
                    ", not " + std::to_string(FIELD_COUNT));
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
      problem(ReadingProblemKind::field_count, line, at.start, too_many ? end - at.start : 1,
              (splitter_.more_fields ? "more than " + counted(count, "field", "fields")
                                     : counted(count, "field", "fields")) +
                  ", not " + std::to_string(dialect_.columns) +
                  (dialect_.columns == FIELD_COUNT ? " (three index fields and ten values)"
                                                   : " as on the table's other lines"));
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
      record[k] = {field.start, field.end - field.start, cell.line, cell.value, cell.read.missing};
      if (cell.read.kind == FieldKind::other) {
        const std::string_view written = field_text(field);
        problem(ReadingProblemKind::not_a_number, cell.line, field.start, written.size(),
                "field " + std::to_string(k + 1) + " " + shown_start(written) + " is not a number");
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
      }
    }
    const long lines = static_cast<long>(cells[FIELD_COUNT - 1].line - cells[0].line) + 1;
    if (!numbers) {
      score_.problems += lines;
      return;
    }
    ++score_.records;
    const std::optional<int> named = index_known ? named_record(indices) : std::nullopt;
    if (named && *named == (last_record_ ? *last_record_ + 1 : 0)) {
      ++score_.walking;
    }
    last_record_ = named;
    if (reading_ != nullptr) {
      reading_->counts.wrapped_records += lines > 1 ? 1 : 0;
      reading_->counts.most_lines_per_record = std::max(reading_->counts.most_lines_per_record, lines);
      reading_->records.push_back(record);
    }
  }

  void missing_value(const Cell& cell, std::size_t k) {
    const std::string_view written = field_text(cell.field);
    if (cell.read.missing == Missing::empty) {
      problem(ReadingProblemKind::empty_field, cell.line, cell.field.start, 1,
              "field " + std::to_string(k + 1) + " is empty");
    } else {
      problem(ReadingProblemKind::missing_value, cell.line, cell.field.start, written.size(),
              "field " + std::to_string(k + 1) + " " + shown_start(written) + " is " +
                  std::string(missing_name(cell.read.missing)) +
                  ": a missing value, which the value file cannot hold");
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
};

// The dialects to try: each separator, mark and layout the sample's
// characters make possible.
std::vector<Dialect> candidates(std::string_view sample, const std::vector<std::uint32_t>& fixed) {
  const auto has = [&](std::string_view s) { return sample.find(s) != std::string_view::npos; };
  // The one-character separators first: of readings alike, the most
  // particular is told.
  std::vector<Separator> separators;
  constexpr std::pair<Separator, std::string_view> CHARACTERS[] = {
      {Separator::comma, ","}, {Separator::semicolon, ";"}, {Separator::tab, "\t"}, {Separator::bar, "|"}};
  for (const auto& [separator, character] : CHARACTERS) {
    if (has(character)) {
      separators.push_back(separator);
    }
  }
  if (has(",")) {
    separators.push_back(Separator::white_space_and_commas);
  }
  separators.push_back(Separator::white_space);
  std::vector<std::pair<char, std::string_view>> marks{{'.', {}}};
  if (has(",")) {
    marks.push_back({',', {}});
    marks.push_back({'.', ","});
    if (has(".")) {
      marks.push_back({',', "."});
    }
  }
  constexpr std::string_view OTHER_THOUSANDS_MARKS[] = {"'", "\xE2\x80\xAF", "\xE2\x80\x89", "\xC2\xA0"};
  for (const std::string_view mark : OTHER_THOUSANDS_MARKS) {
    if (has(mark)) {
      marks.push_back({'.', mark});
      if (has(",")) {
        marks.push_back({',', mark});
      }
    }
  }
  std::vector<Dialect> dialects;
  for (const Separator separator : separators) {
    for (const auto& [decimal, thousands] : marks) {
      for (const bool labels : {false, true}) {
        Dialect dialect;
        dialect.separator = separator;
        dialect.decimal_mark = decimal;
        dialect.thousands_mark = thousands;
        dialect.row_labels = labels;
        dialects.push_back(dialect);
        if (!fixed.empty() && separator == Separator::white_space) {
          dialect.field_ends = fixed;
          dialects.push_back(dialect);
        }
      }
    }
  }
  return dialects;
}

// How far a dialect is from the plainest reading: of two that read the
// table alike, the plainer is told.
// Each column dropped counts as one.
int features(const Dialect& dialect) {
  return (dialect.decimal_mark != '.') + !dialect.thousands_mark.empty() + dialect.row_labels +
         dialect.wrapped + !dialect.field_ends.empty() + (dialect.columns - FIELD_COUNT) +
         (dialect.separator == Separator::white_space_and_commas);
}

std::string value_text(const ReadNumber& number) {
  if (number.missing != Missing::none) {
    return std::string(missing_name(number.missing));
  }
  return shortest_text(number.value);
}

std::string mark_name(std::string_view mark) {
  if (mark.size() == 1) {
    return enclosed('\'', mark, '\'');
  }
  char32_t code_point = 0;
  utf8_character(mark, code_point);
  return std::string(look_alike_name(code_point));
}

// With `converters_own`, the words for what the converter reads too (fields
// parted by white space, a decimal point) are among them.
std::string dialect_words(const Dialect& dialect, const ReadingCounts& counts, bool with_counts,
                          bool converters_own = true) {
  std::vector<std::string> words;
  constexpr std::string_view ENCODINGS[] = {"", "UTF-8 with a byte-order mark", "UTF-16 little-endian",
                                            "UTF-16 big-endian", "Windows-1252"};
  if (dialect.encoding != Encoding::utf8) {
    words.emplace_back(ENCODINGS[static_cast<int>(dialect.encoding)]);
  }
  if (!dialect.field_ends.empty()) {
    words.emplace_back("fixed-width fields");
  } else {
    constexpr std::string_view SEPARATORS[] = {
        "white-space-separated", "white space and commas between fields",
        "comma-separated",       "semicolon-separated",
        "tab-separated",         "separated by '|'"};
    if (converters_own || dialect.separator != Separator::white_space) {
      words.emplace_back(SEPARATORS[static_cast<int>(dialect.separator)]);
    }
  }
  if (with_counts && counts.quoted_fields > 0) {
    words.emplace_back("quoted");
  }
  const auto some = [&](long count, std::string_view one, std::string_view plural) {
    if (with_counts && count > 0) {
      words.push_back(count == 1 ? std::string(one) : counted(count, "", plural));
    }
  };
  some(counts.header_lines, "a header line", "header lines");
  some(counts.comment_lines, "a comment line", "comment lines");
  if (dialect.row_labels) {
    words.emplace_back("row labels in column 1");
  }
  if (dialect.wrapped) {
    words.push_back("each record over up to " + counted(counts.most_lines_per_record, "line", "lines"));
  }
  if (dialect.columns > FIELD_COUNT) {
    words.push_back(counted(dialect.columns - FIELD_COUNT, "column", "columns") + " after the 13th");
  }
  if (converters_own || dialect.decimal_mark != '.') {
    words.push_back(dialect.decimal_mark == '.' ? "decimal point '.'" : "decimal comma ','");
  }
  if (!dialect.thousands_mark.empty()) {
    words.push_back("thousands mark " + mark_name(dialect.thousands_mark));
  }
  if (with_counts && counts.exponent_d > 0) {
    words.emplace_back("D exponents");
  }
  some(counts.footer_lines, "a footer line", "footer lines");
  std::string text;
  for (const std::string& word : words) {
    text += (text.empty() ? "" : ", ") + word;
  }
  return text;
}

}  // namespace

std::string features_the_converter_lacks(const TableReading& reading) {
  Dialect dialect = reading.dialect;
  dialect.columns = FIELD_COUNT;
  ReadingCounts counts = reading.counts;
  counts.header_lines = counts.comment_lines = counts.footer_lines = 0;  // told as text lines
  return dialect_words(dialect, counts, true, false);
}

std::string plain_reading_description() {
  return "read as: " + dialect_words(Dialect{}, ReadingCounts{}, true);
}

namespace {

// How many bytes of the table a character of the text came from.
std::size_t original_length(Encoding encoding, std::string_view character) {
  if (encoding == Encoding::windows_1252) {
    return 1;
  }
  return character.size() == 4 ? 4 : 2;  // UTF-16: a surrogate pair, or one unit
}

// Where each line starts in the table's bytes, for a text decoded from them.
std::vector<std::uint32_t> line_origins_of(std::string_view text, const std::vector<std::uint32_t>& starts,
                                           Encoding encoding, std::size_t mark_length) {
  std::vector<std::uint32_t> origins;
  origins.reserve(starts.size());
  std::size_t origin = mark_length;
  std::size_t at = 0;
  for (const std::uint32_t start : starts) {
    for (; at < start && at < text.size();) {
      const std::size_t length = character_length(text, at);
      origin += original_length(encoding, std::string_view(text).substr(at, length));
      at += length;
    }
    origins.push_back(static_cast<std::uint32_t>(origin));
  }
  return origins;
}

}  // namespace

std::size_t original_offset(const TableReading& reading, std::size_t offset) {
  if (reading.line_origins.empty()) {
    return offset + reading.mark_length;
  }
  const auto line = std::upper_bound(reading.line_starts.begin(), reading.line_starts.end(), offset) - 1;
  const auto index = static_cast<std::size_t>(line - reading.line_starts.begin());
  std::size_t origin = reading.line_origins[index];
  for (std::size_t at = *line; at < offset && at < reading.text.size();) {
    const std::size_t length = character_length(reading.text, at);
    origin += original_length(reading.dialect.encoding, std::string_view(reading.text).substr(at, length));
    at += length;
  }
  return origin;
}

std::string plain_number_text(const TableReading& reading, const ReadNumber& number) {
  std::string plain;
  read_field(std::string_view(reading.text).substr(number.start, number.length), reading.dialect.decimal_mark,
             reading.dialect.thousands_mark, &plain);
  return plain;
}

TableReading read_table(std::string_view bytes) {
  TableReading reading;
  // A control-Z as the file's last byte is the old end-of-file mark.
  if (!bytes.empty() && bytes.back() == '\x1a') {
    bytes.remove_suffix(1);
  }
  DecodedText decoded = decode_table(bytes);
  if (!decoded.not_a_table.empty()) {
    reading.problems.push_back(
        {ReadingProblemKind::not_a_table, 0, 0, 1,
         std::string(decoded.not_a_table) + ", not a text table: the table inside it is not read"});
    ++reading.problem_counts[static_cast<std::size_t>(ReadingProblemKind::not_a_table)];
    return reading;
  }
  if (decoded.transcoded) {
    reading.decoded = std::make_unique<const std::string>(std::move(decoded.decoded));
    reading.text = *reading.decoded;
  } else {
    reading.text = decoded.text;
  }
  reading.mark_length = decoded.mark_length;
  reading.line_starts = line_starts_of(reading.text, reading.counts);
  if (decoded.encoding != Encoding::utf8 && decoded.encoding != Encoding::utf8_with_mark) {
    reading.line_origins =
        line_origins_of(reading.text, reading.line_starts, decoded.encoding, decoded.mark_length);
  }
  const std::size_t lines = reading.line_starts.size() - 1;
  const std::size_t sample_lines = std::min(lines, SAMPLE_LINES);
  const std::string_view sample = std::string_view(reading.text).substr(0, reading.line_starts[sample_lines]);

  // Each candidate on the sample, and with the column count its record lines
  // most often have where that is more than 13.
  std::vector<Dialect> dialects =
      candidates(sample, fixed_widths(reading.text, reading.line_starts, sample_lines));
  std::vector<std::pair<Score, std::size_t>> scores;
  for (std::size_t k = 0; k < dialects.size(); ++k) {
    Score score = Pass(reading.text, reading.line_starts, dialects[k], nullptr).run(sample_lines);
    const auto most = std::max_element(score.field_counts.begin(), score.field_counts.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    if (most != score.field_counts.end() && most->first > FIELD_COUNT && !dialects[k].wrapped &&
        dialects[k].columns == FIELD_COUNT && most->second > score.records) {
      Dialect wider = dialects[k];
      wider.columns = most->first;
      dialects.push_back(wider);
    }
    // Lines of fewer fields than a record: the records may go on over
    // lines. A wrapped record starts with its index fields, not a label.
    if (!score.field_counts.empty() && score.field_counts.begin()->first < FIELD_COUNT &&
        !dialects[k].wrapped && !dialects[k].row_labels && dialects[k].columns == FIELD_COUNT) {
      Dialect wrapped = dialects[k];
      wrapped.wrapped = true;
      dialects.push_back(wrapped);
    }
    scores.emplace_back(std::move(score), k);
  }
  // The best on the sample, confirmed on every line.
  const Score best_sample = std::max_element(scores.begin(), scores.end())->first;
  std::vector<std::pair<Score, std::size_t>> confirmed;
  for (const auto& [score, k] : scores) {
    // Where no reading finds a record in the sample, the first stands for
    // all: bytes that are no table are read once, not once a reading.
    if (score.ties(best_sample) && (best_sample.records > 0 || confirmed.empty())) {
      confirmed.emplace_back(lines == sample_lines
                                 ? score
                                 : Pass(reading.text, reading.line_starts, dialects[k], nullptr).run(lines),
                             k);
    }
  }
  const Score best = std::max_element(confirmed.begin(), confirmed.end())->first;
  std::vector<std::size_t> top;
  for (const auto& [score, k] : confirmed) {
    if (score.ties(best)) {
      top.push_back(k);
    }
  }
  std::stable_sort(top.begin(), top.end(), [&](std::size_t a, std::size_t b) {
    return features(dialects[a]) < features(dialects[b]);
  });
  Dialect chosen = dialects[top.front()];
  chosen.encoding = decoded.encoding;
  reading.dialect = chosen;
  reading.records.reserve(static_cast<std::size_t>(best.records));
  Pass(reading.text, reading.line_starts, reading.dialect, &reading).run(lines);

  // Another reading as good that gives other values: the table does not say
  // which is meant.
  const auto score_of = [&](std::size_t k) {
    return std::find_if(confirmed.begin(), confirmed.end(),
                        [&](const auto& entry) { return entry.second == k; })
        ->first.spans;
  };
  // A plainer reading that fits as well is the one meant.
  if (best.records > 0) {
    for (std::size_t other = 1; other < top.size() && features(dialects[top[other]]) == features(chosen);
         ++other) {
      const Dialect& theirs = dialects[top[other]];
      if (score_of(top[other]) == score_of(top.front())) {
        continue;  // the same numbers, read by the same marks
      }
      TableReading alternative;
      alternative.dialect = theirs;
      Pass(reading.text, reading.line_starts, alternative.dialect, &alternative).run(lines);
      const auto differs = [](const ReadNumber& a, const ReadNumber& b) {
        return a.missing != b.missing ||
               std::bit_cast<std::uint32_t>(a.value) != std::bit_cast<std::uint32_t>(b.value);
      };
      for (std::size_t record = 0; record < std::min(reading.records.size(), alternative.records.size());
           ++record) {
        for (std::size_t k = 0; k < FIELD_COUNT; ++k) {
          const ReadNumber& mine = reading.records[record][k];
          const ReadNumber& theirs = alternative.records[record][k];
          if (differs(mine, theirs)) {
            const std::string_view written = std::string_view(reading.text).substr(mine.start, mine.length);
            reading.problems.push_back({ReadingProblemKind::ambiguous, mine.line, mine.start, mine.length,
                                        "the table reads two ways: as " +
                                            dialect_words(reading.dialect, reading.counts, false) +
                                            " (field " + std::to_string(k + 1) + " " + shown_start(written) +
                                            " is " + value_text(mine) + "), or as " +
                                            dialect_words(alternative.dialect, alternative.counts, false) +
                                            " (it is " + value_text(theirs) + ")"});
            ++reading.problem_counts[static_cast<std::size_t>(ReadingProblemKind::ambiguous)];
            record = reading.records.size();
            other = top.size();
            break;
          }
        }
      }
    }
  }
  reading.description = "read as: " + dialect_words(reading.dialect, reading.counts, true);
  return reading;
}
