// garvo-check's messages tell what the counted line reads do to a table:
// which line is read from which character, which lines give no record, what
// is lost, how many records repeat and how many lines are never read. Every
// such statement is held against an account of the reads taken from the
// converter's own read loop, for generated tables with blank lines, short
// lines and odd line ends at random places.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <map>
#include <optional>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "convert/grid_check.hpp"
#include "convert/record_line_scanner.hpp"
#include "convert/table_input.hpp"
#include "table/line_kinds.hpp"
#include "table/table_check.hpp"
#include "test_support.hpp"
#include "text/diagnostics.hpp"

namespace {

constexpr const char* TABLE_NAME = "table.txt";

// ---- The table: record lines with oddities put among them ----

struct TableLine {
  std::string text;  // without its line end
  std::string end;   // "\n", "\r\n", or nothing for a last line without one
};

// Ten values of their own for each record, so that a record read from
// another line, or from a line's second character, shows in its values.
std::string values_of(int record) {
  std::string values;
  for (int field = 1; field <= VALUE_FIELD_COUNT; ++field) {
    values += (field == 1 ? "" : " ") + std::to_string(100 * record + field);
  }
  return values;
}

std::string without_line_feed(std::string line) {
  line.pop_back();
  return line;
}

struct TableShape {
  const char* name;
  int fewest_records;
  int most_records;
  bool grid_lines;  // index fields counting the grid, or numbered_line's "k k k"
  int most_oddities;
  int seeds;  // tables of the shape, one for each seed from 0
};

enum class Oddity {
  blank_line,
  two_blank_lines,
  line_of_spaces,
  one_character_line,
  short_lines,  // a run of empty lines, lines of spaces and of one character
  unindented_line,
  left_out_line,
  carriage_return_line
};
constexpr Oddity ODDITIES[] = {
    Oddity::blank_line,  Oddity::two_blank_lines, Oddity::line_of_spaces, Oddity::one_character_line,
    Oddity::short_lines, Oddity::unindented_line, Oddity::left_out_line,  Oddity::carriage_return_line};

// Printable characters only, so that a line is shown as it stands.
constexpr char ONE_CHARACTERS[] = {'q', '7', '-', ' ', '#'};

std::string one_character(std::mt19937& random) {
  return std::string(
      1,
      ONE_CHARACTERS[std::uniform_int_distribution<std::size_t>(0, std::size(ONE_CHARACTERS) - 1)(random)]);
}

std::vector<TableLine> generated_table(const TableShape& shape, std::mt19937& random) {
  const int records = std::uniform_int_distribution<int>(shape.fewest_records, shape.most_records)(random);
  std::vector<TableLine> lines;
  for (int record = 0; record < records; ++record) {
    lines.push_back({without_line_feed(shape.grid_lines ? garvo_test::grid_line(record, values_of(record))
                                                        : garvo_test::numbered_line(record)),
                     "\n"});
  }
  const int oddities = std::uniform_int_distribution<int>(1, shape.most_oddities)(random);
  for (int count = 0; count < oddities; ++count) {
    // The edges, before the first line and after the last, as often as any
    // place within.
    std::size_t at = 0;
    switch (std::uniform_int_distribution<int>(0, 3)(random)) {
      case 0:
        at = 0;
        break;
      case 1:
        at = lines.size();
        break;
      default:
        at = std::uniform_int_distribution<std::size_t>(0, lines.size())(random);
    }
    const Oddity oddity =
        ODDITIES[std::uniform_int_distribution<std::size_t>(0, std::size(ODDITIES) - 1)(random)];
    switch (oddity) {
      case Oddity::blank_line:
        lines.insert(lines.begin() + static_cast<long>(at), {"", "\n"});
        break;
      case Oddity::two_blank_lines:
        lines.insert(lines.begin() + static_cast<long>(at), 2, {"", "\n"});
        break;
      case Oddity::line_of_spaces:
        lines.insert(lines.begin() + static_cast<long>(at),
                     {std::string(std::uniform_int_distribution<std::size_t>(2, 4)(random), ' '), "\n"});
        break;
      case Oddity::one_character_line:
        lines.insert(lines.begin() + static_cast<long>(at), {one_character(random), "\n"});
        break;
      case Oddity::short_lines:
        for (int left = std::uniform_int_distribution<int>(2, 4)(random); left > 0; --left) {
          const std::string texts[] = {"", "  ", one_character(random)};
          lines.insert(lines.begin() + static_cast<long>(at),
                       {texts[std::uniform_int_distribution<std::size_t>(0, 2)(random)], "\n"});
        }
        break;
      case Oddity::unindented_line:
        if (at < lines.size() && lines[at].text.starts_with("  ")) {
          lines[at].text.erase(0, 2);
        }
        break;
      case Oddity::left_out_line:
        if (at < lines.size() && lines.size() > 1) {
          lines.erase(lines.begin() + static_cast<long>(at));
        }
        break;
      case Oddity::carriage_return_line:
        if (at < lines.size()) {
          lines[at].end = "\r\n";
        }
        break;
    }
  }
  const int ending = std::uniform_int_distribution<int>(0, 3)(random);
  if (ending == 1) {
    lines.push_back({"", "\n"});  // an empty last line
  } else if (ending == 2 && !lines.back().text.empty()) {
    lines.back().end.clear();  // no final line feed
  } else if (ending == 3) {
    for (TableLine& line : lines) {
      line.end = "\r\n";
    }
  }
  return lines;
}

std::string table_text(const std::vector<TableLine>& lines) {
  std::string text;
  for (const TableLine& line : lines) {
    text += line.text + line.end;
  }
  return text;
}

// ---- The account of the reads, from the converter's read loop ----

struct LineRead {
  std::size_t start;  // in the characters the text rules deliver
  std::string stored;
  std::string dropped;  // after it
};

struct ReadRecorder {
  std::vector<LineRead>& reads;
  std::string& delivered;

  void line_read(std::string_view stored) {
    reads.push_back({delivered.size(), std::string(stored), {}});
    delivered += stored;
  }
  void characters_dropped(std::string_view dropped) {
    reads.back().dropped = dropped;
    delivered += dropped;
  }
};

bool blank(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return is_white_space(c); });
}

// The grid point a line's first three fields name as written, as a record
// from 0: the generated tables write index fields as digits alone.
std::optional<int> written_grid_record(std::string_view text) {
  constexpr int LIMITS[] = {OUTER_COUNT, MIDDLE_COUNT, INNER_COUNT};
  std::istringstream fields{std::string(text)};
  int record = 0;
  for (const int limit : LIMITS) {
    std::string field;
    if (!(fields >> field) || field.find_first_not_of("0123456789") != std::string::npos ||
        field.size() > 3) {
      return std::nullopt;
    }
    const int index = std::stoi(field);
    if (index < 1 || index > limit) {
      return std::nullopt;
    }
    record = record * limit + index - 1;
  }
  return record;
}

class ReadAccount {
 public:
  explicit ReadAccount(std::string_view table) {
    TableInput input;
    read_from_memory(input, table);
    ReadRecorder recorder{reads_, delivered_};
    read_record_lines(input, recorder);
    read_end_ = delivered_.size();
    LineBuffer scratch;
    for (std::size_t length = 0; (length = read_line(input, scratch)) > 0;) {
      delivered_.append(scratch.data(), length);
    }
    line_starts_.push_back(0);
    for (std::size_t at = 0; at < delivered_.size(); ++at) {
      if (delivered_[at] == '\n') {
        line_starts_.push_back(at + 1);
      }
    }
    first_record_read_.assign(line_starts_.size() + 1, -1);
    for (std::size_t read = 0; read < reads_.size(); ++read) {
      if (reads_[read].stored.empty()) {
        first_empty_read_ = first_empty_read_ < 0 ? static_cast<int>(read) : first_empty_read_;
        continue;
      }
      ++record_lines_read_;
      last_record_read_ = static_cast<int>(read);
      int& first = first_record_read_[static_cast<std::size_t>(position_of(reads_[read].start).line)];
      first = first < 0 ? static_cast<int>(read) : first;
    }
  }

  const std::vector<LineRead>& reads() const { return reads_; }

  // Lines end at their line feed; text after the last one is a line too.
  long line_count() const {
    const bool ends_at_a_line_start = line_starts_.back() == delivered_.size();
    return static_cast<long>(line_starts_.size()) - (ends_at_a_line_start ? 1 : 0);
  }
  bool line_exists(long line) const { return line >= 1 && line <= line_count(); }
  std::string_view line_text(long line) const {
    const std::size_t start = line_starts_[static_cast<std::size_t>(line - 1)];
    const std::size_t end = static_cast<std::size_t>(line) < line_starts_.size()
                                ? line_starts_[static_cast<std::size_t>(line)] - 1
                                : delivered_.size();
    return std::string_view(delivered_).substr(start, end - start);
  }

  // Every generated character is ASCII: a column is a character's place.
  Position position_of(std::size_t offset) const {
    const auto after = std::upper_bound(line_starts_.begin(), line_starts_.end(), offset);
    const std::size_t start = *(after - 1);
    return {static_cast<long>(after - line_starts_.begin()), static_cast<long>(offset - start) + 1};
  }
  Position end_of_input() const { return position_of(delivered_.size()); }
  Position end_of_reads() const { return position_of(read_end_); }

  // The first read that stored characters from line `line`, whose record
  // is the line's; -1 when the line gives no record.
  int first_record_read(long line) const {
    return line >= 1 && static_cast<std::size_t>(line) < first_record_read_.size()
               ? first_record_read_[static_cast<std::size_t>(line)]
               : -1;
  }
  // The column the first record read of a line starts at; 0 when none does.
  long first_read_column(long line) const {
    const int read = first_record_read(line);
    return read < 0 ? 0 : position_of(reads_[static_cast<std::size_t>(read)].start).column;
  }

  int record_lines_read() const { return record_lines_read_; }
  int first_empty_read() const { return first_empty_read_; }
  int last_record_read() const { return last_record_read_; }
  int records_repeated() const { return first_empty_read_ < 0 ? 0 : RECORD_COUNT - first_empty_read_; }

  // Lines with a character that the counted reads and drops never reach.
  long lines_not_read() const {
    long count = 0;
    for (long line = 1; line <= line_count(); ++line) {
      const std::size_t end = line_starts_[static_cast<std::size_t>(line - 1)] + line_text(line).size() +
                              (static_cast<std::size_t>(line) < line_starts_.size() ? 1 : 0);
      count += end > read_end_ ? 1 : 0;
    }
    return count;
  }

  // The record read that stored the character at `at`; -1 when none did.
  int read_at(Position at) const {
    const std::size_t offset =
        line_starts_[static_cast<std::size_t>(at.line - 1)] + static_cast<std::size_t>(at.column - 1);
    // The record reads are those before the first empty one.
    const auto records_end = first_empty_read_ < 0 ? reads_.end() : reads_.begin() + first_empty_read_;
    const auto after =
        std::upper_bound(reads_.begin(), records_end, offset,
                         [](std::size_t place, const LineRead& read) { return place < read.start; });
    if (after == reads_.begin()) {
      return -1;
    }
    // The place just after a read's last character, where no line feed
    // ends it, is still the read's.
    const LineRead& read = *(after - 1);
    const std::size_t end = read.start + read.stored.size() + (read.stored.ends_with('\n') ? 0 : 1);
    if (offset >= end) {
      return -1;
    }
    return static_cast<int>(after - 1 - reads_.begin());
  }

  // The next line after `line` that gives a record; 0 when none does.
  long next_record_line(long line) const {
    for (long next = line + 1; next <= line_count(); ++next) {
      if (first_record_read(next) >= 0) {
        return next;
      }
    }
    return 0;
  }

  // Whether every record line comes out with its values as written: the
  // lines with text, in order, are the lines the records are read from,
  // each record with the line's own ten values.
  bool values_as_written() const {
    std::vector<long> written;
    for (long line = 1; line <= line_count(); ++line) {
      if (!blank(line_text(line))) {
        written.push_back(line);
      }
    }
    if (static_cast<std::size_t>(record_lines_read_) != std::min<std::size_t>(written.size(), RECORD_COUNT)) {
      return false;
    }
    std::size_t next = 0;
    for (const LineRead& read : reads_) {
      if (read.stored.empty()) {
        continue;
      }
      const long line = written[next++];
      const ValueRecord as_read = scan_record_line(record_line(read.stored));
      const ValueRecord as_written = scan_record_line(line_text(line));
      const auto same = [](float a, float b) {
        return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
      };
      if (position_of(read.start).line != line ||
          !std::equal(as_read.begin(), as_read.end(), as_written.begin(), same)) {
        return false;
      }
    }
    return true;
  }

 private:
  std::vector<LineRead> reads_;
  std::string delivered_;
  std::size_t read_end_ = 0;  // where the last counted drop ends
  std::vector<std::size_t> line_starts_;
  std::vector<int> first_record_read_;  // by line number
  int record_lines_read_ = 0;
  int first_empty_read_ = -1;
  int last_record_read_ = -1;
};

// ---- The report, parsed ----

struct SourceShown {
  long line;
  std::string text;   // as shown, "..." marks included
  std::size_t caret;  // where the caret stands in it
};

struct Diagnostic {
  std::string heading;  // the whole first line
  Position at;
  std::string severity;
  std::string message;
  std::string kind;
  std::optional<SourceShown> source;
};

struct Report {
  std::vector<Diagnostic> diagnostics;  // those with a place in the table
  std::string reading;                  // how the table was read, the report's first line
  std::string summary;
  std::vector<std::string> unparsed;
};

long number_in(const std::string& text) {
  std::string digits = text;
  std::erase(digits, ',');
  return std::stol(digits);
}

Report parsed_report(const std::string& text) {
  static const std::regex HEADING(R"(^table\.txt:(\d+):(\d+): (warning|note): (.*?)(?: \[([a-z-]+)\])?$)");
  static const std::regex SOURCE(R"(^ (\d+) \| (.*)$)");
  static const std::regex CARET(R"(^ +\| ( *)\^~*$)");
  Report report;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::smatch match;
    if (std::regex_match(line, match, HEADING)) {
      report.diagnostics.push_back(
          {line, {std::stol(match[1]), std::stol(match[2])}, match[3], match[4], match[5], std::nullopt});
    } else if (std::regex_match(line, match, SOURCE) && !report.diagnostics.empty() &&
               !report.diagnostics.back().source) {
      const long number = std::stol(match[1]);
      const std::string shown_text = match[2];
      std::string caret_line;
      std::smatch caret;
      if (std::getline(lines, caret_line) && std::regex_match(caret_line, caret, CARET)) {
        report.diagnostics.back().source = SourceShown{number, shown_text, caret[1].str().size()};
      } else {
        report.unparsed.push_back(line + " / " + caret_line);
      }
    } else if (line.starts_with("table.txt: note: ")) {
      continue;  // about the whole table, at no place
    } else if (line.starts_with("table.txt: read as: ") && report.reading.empty()) {
      report.reading = line.substr(std::string_view("table.txt: ").size());
    } else if (line.starts_with("table.txt: ") && report.summary.empty()) {
      report.summary = line.substr(std::string_view("table.txt: ").size());
    } else {
      report.unparsed.push_back(line);
    }
  }
  return report;
}

// ---- The claims ----

class ClaimChecker {
 public:
  ClaimChecker(const ReadAccount& account, const Diagnostic& diagnostic)
      : account_(account), diagnostic_(diagnostic) {}

  void check() {
    check_place();
    check_source();
    check_record_at_place();
    check_short_lines();
    check_dropped_characters();
    check_short_table();
    check_long_table();
    check_grid();
    check_shift();
    check_other_value();
  }

 private:
  // What a failure shows: the diagnostic and the lines around its place.
  std::string context() const {
    std::string text = diagnostic_.heading + "\n";
    if (diagnostic_.source) {
      text += " shown: " + std::to_string(diagnostic_.source->line) + " | " + diagnostic_.source->text + "\n";
    }
    for (long line = diagnostic_.at.line - 3; line <= diagnostic_.at.line + 3; ++line) {
      if (account_.line_exists(line)) {
        text += "  line " + std::to_string(line) + ": " + shown(account_.line_text(line)) + "\n";
      }
    }
    return text;
  }

  void fail(const std::string& why) const { ADD_FAILURE() << why << "\n" << context(); }

  // A place is a character of a line, or just after its last one; the end
  // of a table that ends at a line feed is where a record line after it
  // would start, which only the warning about a short table names.
  void check_place() const {
    const Position at = diagnostic_.at;
    const Position end = account_.end_of_input();
    if (diagnostic_.kind == "short-table" && at.line == end.line && at.column == end.column) {
      return;
    }
    if (!account_.line_exists(at.line)) {
      return fail("the place names line " + std::to_string(at.line) + " of a table of " +
                  std::to_string(account_.line_count()) + " lines");
    }
    const auto length = static_cast<long>(account_.line_text(at.line).size());
    if (at.column < 1 || at.column > length + 1) {
      fail("the place names column " + std::to_string(at.column) + " of a line of " + std::to_string(length) +
           " characters");
    }
  }

  // The line shown is the place's line, and the caret stands at its column.
  void check_source() const {
    if (!diagnostic_.source) {
      return;
    }
    const SourceShown& source = *diagnostic_.source;
    if (source.line != diagnostic_.at.line) {
      return fail("the source shown is line " + std::to_string(source.line));
    }
    if (!account_.line_exists(source.line)) {
      return fail("a source line is shown for a line that does not exist");
    }
    const std::string_view line = account_.line_text(source.line);
    std::string_view shown_text = source.text;
    std::size_t caret = source.caret;
    const bool cut_before = shown_text.starts_with("...");
    if (cut_before) {
      shown_text.remove_prefix(3);
      caret -= std::min<std::size_t>(caret, 3);
    }
    const bool cut_after = shown_text.ends_with("...");
    if (cut_after) {
      shown_text.remove_suffix(3);
    }
    // At the end of the line the caret stands after its last character.
    const auto place = std::min(static_cast<std::size_t>(diagnostic_.at.column - 1), line.size());
    const bool aligned = place >= caret;
    const std::size_t shown_from = aligned ? place - caret : 0;
    if (!aligned || line.substr(shown_from, shown_text.size()) != shown_text ||
        (shown_from > 0) != cut_before || (shown_from + shown_text.size() < line.size()) != cut_after) {
      fail("the source shown under the place is not the text of line " + std::to_string(source.line) +
           " with the caret at its column");
    }
  }

  std::vector<std::string> matched(const char* pattern) const {
    const std::regex expression(pattern);
    std::smatch match;
    std::vector<std::string> groups;
    if (std::regex_match(diagnostic_.message, match, expression)) {
      for (const auto& group : match) {
        groups.push_back(group.str());
      }
    }
    return groups;
  }

  // A message about a record line's fields names the record read at its
  // place, and a field's column where its number starts.
  void check_record_at_place() const {
    if (diagnostic_.kind == "grid-index" || diagnostic_.kind == "short-table" ||
        !account_.line_exists(diagnostic_.at.line)) {
      return;
    }
    std::smatch match;
    if (std::regex_search(diagnostic_.message, match,
                          std::regex(R"((?:of|read as) record (\d+) (\(\d+,\d+,\d+\)))"))) {
      const int read = account_.read_at(diagnostic_.at);
      if (read < 0 || number_in(match[1]) != read + 1 || match[2] != grid_indices(read)) {
        fail("the read at the place is record " + std::to_string(read + 1) + " " +
             (read < 0 ? "" : grid_indices(read)));
      }
    }
    const std::string_view line = account_.line_text(diagnostic_.at.line);
    if (std::regex_search(diagnostic_.message, match, std::regex(R"(\(column (\d+)\))"))) {
      const auto column = static_cast<std::size_t>(number_in(match[1]));
      if (column < 1 || column > line.size() ||
          std::string_view("+-.0123456789").find(line[column - 1]) == std::string_view::npos) {
        fail("no number starts at column " + match[1].str());
      }
    }
  }

  bool gives_no_record(long line) const { return account_.first_record_read(line) < 0; }

  // "line N is read from its first/second character": the first read that
  // takes a record from line N starts at that column.
  void check_read_from(long line, long column) const {
    if (!account_.line_exists(line)) {
      return fail("line " + std::to_string(line) + " is said to be read, but the table has " +
                  std::to_string(account_.line_count()) + " lines");
    }
    if (account_.first_read_column(line) != column) {
      fail("line " + std::to_string(line) + " is said to be read from column " + std::to_string(column) +
           ", but its first read starts at column " + std::to_string(account_.first_read_column(line)) +
           " (0: no read takes a record from it)");
    }
  }

  // The characters dropped just before the first read of `line`.
  std::string dropped_before_first_read(long line) const {
    const int read = account_.first_record_read(line);
    return read > 0 ? account_.reads()[static_cast<std::size_t>(read - 1)].dropped : std::string();
  }

  void check_short_lines() const {
    const long line = diagnostic_.at.line;
    if (const auto empty =
            matched(R"(^empty line: it gives no record, and line (\d+) is read from its second )"
                    R"(character(?:, losing (".*"))?$)");
        !empty.empty()) {
      if (!account_.line_exists(line) || !account_.line_text(line).empty() || diagnostic_.at.column != 1) {
        fail("the place is not an empty line");
      }
      if (!gives_no_record(line)) {
        fail("the empty line is said to give no record, but a read takes one from it");
      }
      const long next = std::stol(empty[1]);
      check_read_from(next, 2);
      if (account_.line_exists(next) && !account_.line_text(next).empty()) {
        const std::string first(1, account_.line_text(next)[0]);
        const std::string lost = dropped_before_first_read(next);
        if (!empty[2].empty() && (empty[2] != shown(first) || !lost.ends_with(first))) {
          fail("the character said to be lost is not the first of line " + empty[1] +
               ", dropped before its read");
        }
        if (empty[2].empty() && !is_white_space(first[0])) {
          fail("the first character of line " + empty[1] + " is lost but not named");
        }
      }
    }
    if (const auto one =
            matched(R"(^line of one character (".*"): it gives no record, and line (\d+) is read )"
                    R"(from its first character$)");
        !one.empty()) {
      if (!account_.line_exists(line) || account_.line_text(line).size() != 1 ||
          shown(account_.line_text(line)) != one[1] || diagnostic_.at.column != 1) {
        fail("the place is not a line of the one character " + one[1]);
      }
      if (!gives_no_record(line)) {
        fail("the line of one character is said to give no record, but a read takes one from it");
      }
      check_read_from(std::stol(one[2]), 1);
    }
  }

  void check_dropped_characters() const {
    const auto lost =
        matched(R"(^the line's first two characters are dropped, and they are not white space: )"
                R"((".*") is lost$)");
    if (lost.empty()) {
      return;
    }
    const long line = diagnostic_.at.line;
    if (!account_.line_exists(line) || diagnostic_.at.column != 1) {
      return fail("the place is not the start of a line");
    }
    const std::string first_two(account_.line_text(line).substr(0, 2));
    if (shown(first_two) != lost[1] || dropped_before_first_read(line) != first_two) {
      fail("the characters said to be lost are not the line's first two, dropped before its read");
    }
    if (blank(first_two)) {
      fail("the characters said not to be white space are white space");
    }
    check_read_from(line, 3);
  }

  void check_short_table() const {
    const auto ends =
        matched(R"(^the table ends after ([\d,]+) record lines?: records (\d+) to (\d+) repeat )"
                R"(record (\d+) \((\d+),(\d+),(\d+)\) from line (\d+)$)");
    if (ends.empty()) {
      return;
    }
    const int last = account_.last_record_read();
    const GridPoint point = grid_point(last);
    const long last_line =
        last < 0 ? 0 : account_.position_of(account_.reads()[static_cast<std::size_t>(last)].start).line;
    if (number_in(ends[1]) != account_.record_lines_read() ||
        number_in(ends[2]) != account_.first_empty_read() + 1 || number_in(ends[3]) != RECORD_COUNT ||
        number_in(ends[4]) != last + 1 || number_in(ends[5]) != point.a || number_in(ends[6]) != point.b ||
        number_in(ends[7]) != point.c || number_in(ends[8]) != last_line) {
      fail("the reads: " + std::to_string(account_.record_lines_read()) +
           " record lines, the first empty read " + std::to_string(account_.first_empty_read() + 1) +
           ", the last record " + std::to_string(last + 1) + " from line " + std::to_string(last_line));
    }
    const Position end = account_.end_of_input();
    if (diagnostic_.at.line != end.line || diagnostic_.at.column != end.column) {
      fail("the table's end is at " + std::to_string(end.line) + ":" + std::to_string(end.column));
    }
  }

  void check_long_table() const {
    const auto unread =
        matched(R"(^lines from here on are not read: the run stops after ([\d,]+) line reads )"
                R"(\(([\d,]+) lines? not read\)$)");
    if (unread.empty()) {
      return;
    }
    const Position end = account_.end_of_reads();
    if (number_in(unread[1]) != RECORD_COUNT || number_in(unread[2]) != account_.lines_not_read() ||
        diagnostic_.at.line != end.line || diagnostic_.at.column != end.column) {
      fail("the reads end at " + std::to_string(end.line) + ":" + std::to_string(end.column) + ", " +
           std::to_string(account_.lines_not_read()) + " lines not read");
    }
  }

  // The grid point the fields of `line` name, as "(a,b,c)".
  std::string written_point(long line) const {
    const auto record = written_grid_record(account_.line_text(line));
    return record ? grid_indices(*record) : "no grid point";
  }

  // "record N (a,b,c) holds the values line L gives record M (x,y,z)": the
  // converter's record N is read at the place, its values are those line L
  // gives as written, and line L's index fields name record M; or "... the
  // values of line L, the table's record M in order": line L is the M-th
  // that holds a record's numbers.
  void check_shift() const {
    auto shift = matched(R"(^record (\d+) (\(\d+,\d+,\d+\)) holds the values line (\d+) gives record (\d+) )"
                         R"((\(\d+,\d+,\d+\))(.*)$)");
    const auto in_order = matched(
        R"(^record (\d+) (\(\d+,\d+,\d+\)) holds the values of line (\d+), the table's record (\d+) in order(.*)$)");
    if (!in_order.empty()) {
      long with_text = 0;
      const long line = number_in(in_order[3]);
      for (long earlier = 1; earlier <= line && account_.line_exists(earlier); ++earlier) {
        with_text += pieces_starting_a_number(account_.line_text(earlier)) >= FIELD_COUNT ? 1 : 0;
      }
      if (with_text != number_in(in_order[4])) {
        fail("line " + std::to_string(line) + " is not the table's record " + in_order[4] + " in order");
      }
      shift = {in_order[0], in_order[1], in_order[2], in_order[3]};
    }
    if (shift.empty()) {
      return;
    }
    const auto record = static_cast<std::size_t>(number_in(shift[1]) - 1);
    const long line = number_in(shift[3]);
    if (record >= account_.reads().size() || !account_.line_exists(line) ||
        shift[2] != grid_indices(static_cast<int>(record))) {
      return fail("no such record or line");
    }
    if (account_.position_of(account_.reads()[record].start).line != diagnostic_.at.line) {
      fail("record " + std::to_string(record + 1) + " is not read at the place");
    }
    const std::string written(account_.line_text(line));
    RecordLineReport fields;
    const ValueRecord given = scan_record_line(written, fields);
    if (!std::equal(given.begin(), given.end(), scan_record_line(account_.reads()[record].stored).begin(),
                    [](float a, float b) {
                      return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
                    })) {
      fail("record " + std::to_string(record + 1) + " does not hold the values line " + std::to_string(line) +
           " gives");
    }
    const std::optional<int> named = named_record(fields);
    if (in_order.empty() &&
        (!named || *named + 1 != number_in(shift[4]) || shift[5] != grid_indices(*named))) {
      fail("line " + std::to_string(line) + " does not give record " + shift[4]);
    }
  }

  // "record N (a,b,c) gets X as value K, but line L has TEXT there": the
  // converter's record N is read at the place and its value K is X, and line
  // L holds TEXT.
  void check_other_value() const {
    const auto other = matched(
        R"pattern(^record (\d+) (\(\d+,\d+,\d+\)) gets (\S+) as value (\d+), but line (\d+) has "(.*)" there(.*)$)pattern");
    if (other.empty()) {
      return;
    }
    const auto record = static_cast<std::size_t>(number_in(other[1]) - 1);
    const long line = number_in(other[5]);
    if (record >= account_.reads().size() || !account_.line_exists(line)) {
      return fail("no such record or line");
    }
    if (account_.position_of(account_.reads()[record].start).line != diagnostic_.at.line) {
      fail("record " + std::to_string(record + 1) + " is not read at the place");
    }
    const float value =
        scan_record_line(account_.reads()[record].stored)[static_cast<std::size_t>(number_in(other[4]) - 1)];
    if (std::stof(other[3]) != value) {
      fail("value " + other[4] + " of record " + other[1] + " is not " + other[3]);
    }
    if (account_.line_text(line).find(other[6]) == std::string_view::npos) {
      fail("line " + other[5] + " does not hold " + other[6]);
    }
  }

  void check_grid() const {
    const auto grid = matched(R"(^this line is record (\d+) (\(\d+,\d+,\d+\)), but (.*)$)");
    if (grid.empty()) {
      return;
    }
    const long line = diagnostic_.at.line;
    if (!account_.line_exists(line)) {
      return;  // told by check_place
    }
    const int record = account_.first_record_read(line);
    if (number_in(grid[1]) != record + 1 || grid[2] != grid_indices(record)) {
      fail("line " + std::to_string(line) + " is record " + std::to_string(record + 1) + " " +
           grid_indices(record));
    }
    std::string rest = grid[3];
    std::smatch match;
    if (rest.starts_with("it is blank")) {
      if (!blank(account_.line_text(line))) {
        fail("the line is said to be blank");
      }
      rest.erase(0, std::string_view("it is blank").size());
    } else if (std::regex_search(
                   rest, match,
                   std::regex(
                       R"(^its index fields name (?:record (\d+) )?(\(\d+,\d+,\d+\)|no grid point))"))) {
      if (match[2] != written_point(line)) {
        fail("the line's index fields name " + written_point(line));
      }
      if (match[1].matched && number_in(match[1]) != *written_grid_record(account_.line_text(line)) + 1) {
        fail("the record named is not the grid point's");
      }
      rest = match.suffix();
    }
    const long next = account_.next_record_line(line);
    if (std::regex_match(
            rest, match,
            std::regex(R"(^, and the next line's (?:index fields name )?(\(\d+,\d+,\d+\)).*$)"))) {
      if (next == 0 || match[1] != written_point(next)) {
        fail("the next record line, " + std::to_string(next) + ", names " +
             (next == 0 ? "nothing" : written_point(next)));
      }
    }
    if (rest.ends_with(": a blank line here shifts every record after it by one") &&
        !blank(account_.line_text(line))) {
      fail("the line is said to be blank");
    }
    if (rest.ends_with(": an extra line here shifts every record after it by one") &&
        blank(account_.line_text(line))) {
      fail("the line is said to be extra, not blank, but it is blank");
    }
    if (std::regex_match(
            rest, match,
            std::regex(R"(^: (?:a record line is|[\d,]+ record lines are) missing before line (\d+)$)")) &&
        std::stol(match[1]) != line) {
      fail("the lines are said to be missing before another line");
    }
    if (rest.starts_with(": the blank first line is record 1") &&
        (!blank(account_.line_text(1)) || account_.first_record_read(1) != 0)) {
      fail("the first line, record 1, is not blank");
    }
  }

  const ReadAccount& account_;
  const Diagnostic& diagnostic_;
};

// The summary's counts are the reads' and the warnings'.
void check_summary(const ReadAccount& account, const Report& report) {
  static const std::regex SUMMARY(R"(^([\d,]+) record lines? read, ([\d,]+) records? repeated at the end, )"
                                  R"(([\d,]+) lines? not read; ([\d,]+) warnings?(?:: (.*))?$)");
  std::smatch match;
  ASSERT_TRUE(std::regex_match(report.summary, match, SUMMARY)) << report.summary;
  EXPECT_EQ(account.record_lines_read(), number_in(match[1])) << report.summary;
  EXPECT_EQ(account.records_repeated(), number_in(match[2])) << report.summary;
  EXPECT_EQ(account.lines_not_read(), number_in(match[3])) << report.summary;
  std::map<std::string, long> listed;
  for (const Diagnostic& diagnostic : report.diagnostics) {
    listed[diagnostic.kind] += diagnostic.severity == "warning" ? 1 : 0;
  }
  std::erase_if(listed, [](const auto& kind) { return kind.second == 0; });
  std::map<std::string, long> counted;
  long total = 0;
  const std::string counts = match[5];
  static const std::regex COUNT(R"(([\d,]+) ([a-z-]+))");
  for (auto count = std::sregex_iterator(counts.begin(), counts.end(), COUNT);
       count != std::sregex_iterator(); ++count) {
    counted[(*count)[2]] = number_in((*count)[1]);
    total += number_in((*count)[1]);
  }
  EXPECT_EQ(listed, counted) << report.summary;
  EXPECT_EQ(total, number_in(match[4])) << report.summary;
}

// ---- The test ----

const TableShape TABLE_SHAPES[] = {
    {"few_grid_lines", 1, 40, true, 6, 200},
    {"few_numbered_lines", 1, 40, false, 6, 200},
    {"few_lines_crowded", 5, 30, true, 20, 200},
    {"full_grid", RECORD_COUNT - 3, RECORD_COUNT, true, 12, 20},
    {"full_numbered", RECORD_COUNT - 3, RECORD_COUNT, false, 12, 20},
    {"longer_than_full", RECORD_COUNT + 1, RECORD_COUNT + 5, true, 12, 20},
};

void check_claims(const TableShape& shape, int seed) {
  std::mt19937 random(static_cast<std::mt19937::result_type>(seed));
  const std::vector<TableLine> lines = generated_table(shape, random);
  const std::string table = table_text(lines);
  const ReadAccount account(table);
  // The account's lines are the generated ones, carriage returns before
  // line feeds dropped by the text rules.
  ASSERT_EQ(static_cast<long>(lines.size()), account.line_count());
  for (std::size_t line = 0; line < lines.size(); ++line) {
    ASSERT_EQ(lines[line].text, account.line_text(static_cast<long>(line) + 1));
  }

  CheckOptions options;
  options.table = TABLE_NAME;
  options.max_warnings = 0;
  options.show_source = true;
  std::ostringstream output;
  std::ostringstream errors;
  const int status = check_table_text(options, table, output, errors);
  const Report report = parsed_report(output.str());
  SCOPED_TRACE(output.str().size() < 20000 ? output.str() : output.str().substr(0, 20000) + "...");
  EXPECT_EQ("", errors.str());
  EXPECT_EQ(std::vector<std::string>{}, report.unparsed);
  EXPECT_TRUE(report.reading.starts_with("read as: ")) << report.reading;
  for (const Diagnostic& diagnostic : report.diagnostics) {
    ClaimChecker(account, diagnostic).check();
  }
  check_summary(account, report);
  const bool warned =
      std::any_of(report.diagnostics.begin(), report.diagnostics.end(),
                  [](const Diagnostic& diagnostic) { return diagnostic.severity == "warning"; });
  EXPECT_EQ(warned ? 1 : 0, status);
  if (account.values_as_written()) {
    for (const Diagnostic& diagnostic : report.diagnostics) {
      EXPECT_TRUE(diagnostic.kind != "short-line" && diagnostic.kind != "dropped-characters")
          << "every value comes out as written, yet: " << diagnostic.heading;
    }
  }
}

void PrintTo(const TableShape& shape, std::ostream* out) { *out << shape.name; }

class MessageClaims : public testing::TestWithParam<TableShape> {};

// Under an emulator or the sanitizers a fifth of the seeds: the reads are the
// same on every processor, and the run stays within CI's time.
TEST_P(MessageClaims, HoldForTheReads) {
  const int seeds = garvo_test::SAMPLED_RUN ? std::max(1, GetParam().seeds / 5) : GetParam().seeds;
  for (int seed = 0; seed < seeds; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    check_claims(GetParam(), seed);
  }
}

INSTANTIATE_TEST_SUITE_P(GeneratedTables, MessageClaims, testing::ValuesIn(TABLE_SHAPES),
                         [](const testing::TestParamInfo<TableShape>& info) { return info.param.name; });

}  // namespace
