#include "table/table_fix.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <optional>
#include <ostream>
#include <vector>

#include "convert/conversion.hpp"
#include "convert/record_line_scanner.hpp"
#include "convert/table_input.hpp"
#include "convert/value_file.hpp"
#include "convert/value_text.hpp"
#include "host/bit_cast.hpp"
#include "host/operands.hpp"
#include "table/diagnostic_sink.hpp"
#include "table/file_kind.hpp"
#include "table/fix_writing.hpp"
#include "table/reading_problems.hpp"
#include "table/record_order.hpp"
#include "text/diagnostics.hpp"
#include "text/program.hpp"

namespace {

// A fixed line starts with the two characters the converter drops, so that
// none of its own is lost, and must be read whole: one read takes a line
// whole when at most LONGEST_LINE characters remain before its line feed,
// and the first line is read from its first character.
constexpr std::string_view LINE_START = "  ";
constexpr std::size_t LONGEST_LINE = LINE_BUFFER_SIZE - 2;

// The fix's kinds of error: the reading's kinds of problem, in its order,
// then the proof's.
constexpr std::size_t NOT_PROVED_ERROR = READING_PROBLEM_KIND_COUNT;

std::vector<std::string_view> error_kind_names() {
  std::vector<std::string_view> names(std::begin(READING_PROBLEM_NAMES), std::end(READING_PROBLEM_NAMES));
  names.push_back("not-proved");
  return names;
}

// A Fortran number with its D exponent written as E, every digit kept.
std::string with_e_exponent(std::string_view text) {
  std::string written(text);
  const std::size_t marker = written.find_first_of("dD");
  if (marker != std::string::npos) {
    written[marker] = written[marker] == 'd' ? 'e' : 'E';
  }
  return written;
}

// The record line for these fields: each text kept where the converter
// reads all of it to the same value, a D exponent written as E where that
// is all it takes, otherwise the shortest text of that value; and made
// short enough to be read whole.
std::string fixed_line(std::array<std::string, FIELD_COUNT>& texts,
                       const std::array<float, FIELD_COUNT>& values, FixedTable& fixed) {
  long& rewritten = fixed.numbers_rewritten;
  const auto assemble = [&texts] {
    std::string line(LINE_START);
    for (int k = 0; k < FIELD_COUNT; ++k) {
      line += texts[k];
      line += k + 1 < FIELD_COUNT ? ' ' : '\n';
    }
    return line;
  };
  std::string line = assemble();
  RecordLineReport report;
  scan_record_line(line, report);
  std::size_t start = LINE_START.size();
  for (int k = 0; k < FIELD_COUNT; ++k) {
    const std::size_t end = start + texts[k].size();
    const FieldReport& step = report[k];
    const bool read_as_written =
        step.found && step.number_start == start && step.number_end == end &&
        host::bit_cast<std::uint32_t>(step.value) == host::bit_cast<std::uint32_t>(values[k]);
    if (!read_as_written) {
      const std::string e_exponent = with_e_exponent(texts[k]);
      const auto converted = e_exponent != texts[k] && e_exponent.size() <= MAX_NUMBER_LENGTH
                                 ? parse_number(e_exponent)
                                 : std::nullopt;
      if (converted &&
          host::bit_cast<std::uint32_t>(*converted) == host::bit_cast<std::uint32_t>(values[k]) &&
          e_exponent.find_first_not_of("0123456789+-.eE") == std::string::npos) {
        texts[k] = e_exponent;
        ++fixed.exponents_written_as_e;
      } else {
        texts[k] = shortest_text(values[k]);
        ++rewritten;
      }
    }
    start = end + 1;
  }
  line = assemble();
  // Long texts that fit on their own may still overflow one read together.
  while (line.size() - 1 > LONGEST_LINE) {
    int longest = 0;
    for (int k = 1; k < FIELD_COUNT; ++k) {
      longest = texts[k].size() > texts[longest].size() ? k : longest;
    }
    texts[longest] = shortest_text(values[longest]);
    ++rewritten;
    line = assemble();
  }
  return line;
}

// Whether the converter reads `text`, a line with its line end, from after
// `dropped` characters, whole to just the record's thirteen numbers, each
// field all number, and nothing after them.
bool read_whole_as(std::string_view text, std::size_t dropped, const ReadRecord& record) {
  if (!text.ends_with('\n') || text.size() < dropped + 1 ||
      text.substr(0, dropped).find('\n') != std::string_view::npos) {
    return false;
  }
  std::string read(text.substr(dropped));
  if (read.ends_with("\r\n")) {  // the text rules drop a carriage return before a line feed
    read.erase(read.size() - 2, 1);
  }
  if (read.size() > LINE_BUFFER_SIZE - 1 ||
      read.find_first_of(std::string_view("\r\0\x1a", 3)) != std::string::npos) {
    return false;
  }
  RecordLineReport report;
  scan_record_line(read, report);
  for (int k = 0; k < FIELD_COUNT; ++k) {
    const FieldReport& field = report[k];
    const bool all_number = field.found && field.number_start == field.start &&
                            read.find_first_not_of(" \t\n", field.number_end) >= field.end;
    if (!all_number ||
        host::bit_cast<std::uint32_t>(field.value) != host::bit_cast<std::uint32_t>(record[k].value)) {
      return false;
    }
  }
  return read.find_first_not_of(" \t", report[FIELD_COUNT - 1].number_end) == read.size() - 1;
}

// The line a record of the table is on, with its line end, where the
// converter reads it as the record wherever it stands: after the two
// characters dropped after an earlier read, and as the first line, from its
// first character. Such a line is written as it is, and with it the
// person's alignment and line end; else nothing.
std::optional<std::string_view> line_read_as_meant(const TableReading& reading, const ReadRecord& record,
                                                   bool first_line) {
  const std::uint32_t line = record.front().line;
  if (reading.decoded != nullptr || record.back().line != line) {
    return std::nullopt;  // no line of the table's own bytes holds the record alone
  }
  const std::string_view text = reading.text.substr(
      reading.line_starts[line - 1], reading.line_starts[line] - reading.line_starts[line - 1]);
  if (!read_whole_as(text, DISCARD_COUNT, record) || (first_line && !read_whole_as(text, 0, record))) {
    return std::nullopt;
  }
  return text;
}

// The reading's record written as record `k` of the fixed table: in grid
// order where the index fields name every point once in another order,
// else in the table's.
const ReadRecord& record_written(const TableReading& reading, const std::optional<RecordOrder>& order,
                                 std::size_t k) {
  return reading.records[order ? static_cast<std::size_t>(order->at_point[k]) : k];
}

// Writes the reading's records in the converter's layout, where a record's
// line does not already hold it so.
void write_records(const TableReading& reading, const std::optional<RecordOrder>& order, FixedTable& fixed) {
  fixed.text.reserve(reading.text.size() + reading.records.size() * 8);
  std::array<std::string, FIELD_COUNT> texts;
  std::array<float, FIELD_COUNT> values{};
  for (std::size_t k = 0; k < reading.records.size(); ++k) {
    const ReadRecord& record = record_written(reading, order, k);
    if (const auto line = line_read_as_meant(reading, record, fixed.text.empty())) {
      fixed.text += *line;
      ++fixed.lines_kept;
      continue;
    }
    for (std::size_t k = 0; k < FIELD_COUNT; ++k) {
      texts[k] = plain_number_text(reading, record[k]);
      values[k] = record[k].value;
    }
    fixed.text += fixed_line(texts, values, fixed);
  }
}

// The fixed text read by the converter's own reads: each record's values
// must be the reading's, bit for bit. Records past the run's last read are
// written as the table has them, for the check to tell.
void prove(const TableReading& reading, const std::optional<RecordOrder>& order, FixedTable& fixed,
           DiagnosticSink& diagnostics) {
  fixed.values = converted_records(fixed.text);
  const std::vector<ValueRecord>& converted = fixed.values;
  for (std::size_t record = 0; record < std::min(reading.records.size(), converted.size()); ++record) {
    for (std::size_t value = 0; value < VALUE_FIELD_COUNT; ++value) {
      const ReadNumber& meant = record_written(reading, order, record)[LEADING_FIELD_COUNT + value];
      const float written = converted[record][value];
      if (host::bit_cast<std::uint32_t>(written) != host::bit_cast<std::uint32_t>(meant.value)) {
        const std::string_view line = reading_line(reading, meant.line);
        const std::size_t offset = meant.start - reading.line_starts[meant.line - 1];
        const long column = display_column(line, offset);
        fixed.errors += diagnostics.located(NOT_PROVED_ERROR, {static_cast<long>(meant.line), column},
                                            "the converter would not read field " +
                                                std::to_string(LEADING_FIELD_COUNT + value + 1) +
                                                " of the fixed table as the value written here",
                                            SourceLine{line, column}, meant.length);
        return;
      }
    }
  }
}

}  // namespace

FixedTable fix_table_text(std::string_view table, const std::string& name, std::size_t max_errors,
                          bool show_source, bool colour, RestOfTable rest, bool grid_check) {
  FixedTable fixed;
  DiagnosticSink diagnostics({name, Severity::error, error_kind_names(), max_errors, show_source, colour});
  // The converter reads no record after the grid's last: the lines after
  // the record that fills the grid are copied as they are.
  const TableReading reading = read_table(table, RECORD_COUNT);
  fixed.description = reading.description;
  std::array<long, READING_PROBLEM_KIND_COUNT> kept{};
  for (const ReadingProblem& problem : reading.problems) {
    ++kept[static_cast<std::size_t>(problem.kind)];
  }
  for (const ToldProblem& alike : problems_to_tell(reading)) {
    const ReadingProblem& problem = *alike.first;
    const auto kind = static_cast<std::size_t>(problem.kind);
    const auto problems = static_cast<std::size_t>(alike.problems);
    if (problem.line == 0) {
      fixed.errors += diagnostics.about_table(kind, told_message(alike), problems);
      continue;
    }
    const Position at = problem_position(reading, problem);
    fixed.errors +=
        diagnostics.located(kind, at, told_message(alike),
                            SourceLine{problem_line(reading, problem), at.column}, problem.length, problems);
  }
  for (std::size_t kind = 0; kind < reading.problem_counts.size(); ++kind) {
    diagnostics.count_unwritten(kind, static_cast<std::size_t>(reading.problem_counts[kind] - kept[kind]));
  }
  const ReadingCounts& counts = reading.counts;
  fixed.record_lines = static_cast<long>(reading.records.size());
  fixed.byte_order_marks = (reading.mark_length > 0 ? 1 : 0) + counts.later_byte_order_marks;
  fixed.encoding_changed = reading.decoded != nullptr;  // the text is not the table's own bytes
  fixed.spaces_made_plain = counts.look_alike_spaces;
  fixed.minus_signs_made_plain = counts.look_alike_minus_signs;
  fixed.quoted_fields = counts.quoted_fields;
  fixed.decimal_commas = counts.decimal_commas;
  fixed.thousands_marks_removed = counts.thousands_marks;
  fixed.texts_around_numbers_dropped = counts.affixed_numbers;
  fixed.numbers_scaled = counts.scaled_numbers;
  fixed.numbers_spelled_in_ascii = counts.other_spellings;
  fixed.lines_dropped = counts.header_lines + counts.comment_lines;
  fixed.footer_lines_dropped = counts.footer_lines;
  fixed.columns_dropped = counts.columns_dropped;
  fixed.row_labels_dropped = counts.row_labels;
  fixed.records_joined = counts.wrapped_records;
  std::optional<RecordOrder> order = grid_check ? order_of_records(reading) : std::nullopt;
  if (order && order->first_out_of_place < 0) {
    order.reset();  // in grid order already
  }
  fixed.records_put_in_grid_order = order ? order->records_out_of_place : 0;
  if (order && !order->every_point_once()) {
    fixed.errors += diagnostics.about_table(
        static_cast<std::size_t>(ReadingProblemKind::ambiguous),
        "the records are " + order->description + ": --fix cannot tell " +
            (order->named_twice.empty() ? std::string("the values of a point no line names")
             : order->not_named.empty() ? std::string("which line gives a point named twice")
                                        : std::string("which line gives a point named twice, nor the "
                                                      "values of a point no line names")));
  }
  if (diagnostics.total() == 0) {
    write_records(reading, order, fixed);
    const std::size_t lines = reading.line_starts.size() - 1;
    fixed.rest_start = table.size();
    if (!reading.line_starts.empty() && reading.lines_read < lines) {
      const std::size_t start = reading.line_starts[reading.lines_read];
      fixed.lines_copied = static_cast<long>(lines - reading.lines_read);
      if (rest == RestOfTable::in_text || reading.decoded != nullptr) {
        fixed.text += reading.text.substr(start);
      } else {
        fixed.rest_start = reading.mark_length + start;
      }
    }
    prove(reading, order, fixed, diagnostics);
  }
  fixed.errors += diagnostics.notes_of_those_not_shown();
  fixed.error_count = static_cast<long>(diagnostics.total());
  if (fixed.error_count > 0) {
    fixed.text.clear();
  }
  return fixed;
}

std::string changes_made(const FixedTable& fixed) {
  const std::pair<long, std::string> changes[] = {
      {fixed.byte_order_marks,
       counted(fixed.byte_order_marks, "byte-order mark", "byte-order marks") + " removed"},
      {fixed.encoding_changed ? 1 : 0, "the text written in UTF-8"},
      {fixed.lines_dropped,
       counted(fixed.lines_dropped, "header or comment line", "header or comment lines") + " dropped"},
      {fixed.footer_lines_dropped,
       counted(fixed.footer_lines_dropped, "footer line", "footer lines") + " after the last record dropped"},
      {fixed.row_labels_dropped, counted(fixed.row_labels_dropped, "row label", "row labels") + " dropped"},
      {fixed.columns_dropped,
       counted(fixed.columns_dropped, "field after the 13th", "fields after the 13th") + " dropped"},
      {fixed.records_joined,
       counted(fixed.records_joined, "record over several lines", "records over several lines") + " joined"},
      {fixed.records_put_in_grid_order,
       counted(fixed.records_put_in_grid_order, "record", "records") + " put in grid order"},
      {fixed.quoted_fields, counted(fixed.quoted_fields, "quoted field", "quoted fields") + " unquoted"},
      {fixed.spaces_made_plain,
       counted(fixed.spaces_made_plain, "space outside ASCII", "spaces outside ASCII") + " made a space"},
      {fixed.minus_signs_made_plain, counted(fixed.minus_signs_made_plain, "minus sign or dash outside ASCII",
                                             "minus signs or dashes outside ASCII") +
                                         " made '-'"},
      {fixed.decimal_commas,
       counted(fixed.decimal_commas, "decimal comma", "decimal commas") + " read as points"},
      {fixed.thousands_marks_removed,
       counted(fixed.thousands_marks_removed, "number with thousands marks", "numbers with thousands marks") +
           " written without them"},
      {fixed.texts_around_numbers_dropped, counted(fixed.texts_around_numbers_dropped, "number", "numbers") +
                                               " written without the text around it"},
      {fixed.numbers_scaled, counted(fixed.numbers_scaled, "number", "numbers") +
                                 " scaled by the metric prefix or percent sign after it"},
      {fixed.numbers_spelled_in_ascii,
       counted(fixed.numbers_spelled_in_ascii, "number", "numbers") +
           " in digits of another script or with a power of ten written in ASCII digits with an E exponent"},
      {fixed.exponents_written_as_e, counted(fixed.exponents_written_as_e, "D exponent", "D exponents") +
                                         " written as E, every digit kept"},
  };
  std::string text;
  for (const auto& [count, words] : changes) {
    if (count > 0) {
      text += (text.empty() ? "" : ", ") + words;
    }
  }
  return text;
}

namespace {

// Whether two value files are the same, bit for bit: where the table's
// own gives the values its fixed form would, the fix has nothing to mend,
// whatever else the converter reads otherwise.
bool same_values(const std::vector<ValueRecord>& table, const std::vector<ValueRecord>& fixed) {
  return table.size() == fixed.size() &&
         std::memcmp(table.data(), fixed.data(), table.size() * sizeof(ValueRecord)) == 0;
}

// Why the fix of a table's first lines cannot stand for the whole table:
// they must be in UTF-8, and hold every record the converter reads. Empty
// if they can.
std::string head_refusal(const FixedTable& fixed, const ReadablePart& part) {
  if (part.length == 0) {
    return "the table " + part.limit + " (its first), which --fix does not read as meant";
  }
  const std::string first = "the table " + part.limit + ", and its first " +
                            grouped(static_cast<std::uint64_t>(part.length)) +
                            " bytes, the most --fix reads as meant, ";
  if (fixed.encoding_changed) {
    return first + "are not in UTF-8, which --fix rewrites only whole";
  }
  if (fixed.record_lines < RECORD_COUNT) {
    return first + (fixed.record_lines == 0
                        ? "hold no record"
                        : "hold only " + counted(fixed.record_lines, "record", "records") + " of the " +
                              grouped(RECORD_COUNT) + " the converter reads");
  }
  return "";
}

}  // namespace

int fix_table(const CheckOptions& options, std::ostream& out, std::ostream& errors, FixedResult& result) {
  OpenedTable table;
  if (const int status = open_table(options.table, table, errors)) {
    return status;
  }
  return fix_opened_table(options, table, out, errors, result);
}

int fix_opened_table(const CheckOptions& options, OpenedTable& table, std::ostream& out, std::ostream& errors,
                     FixedResult& result) {
  const std::string name = operand_name(options.table);
  const bool to_standard_output = options.table == std::filesystem::path(STANDARD_INPUT_OPERAND);
  // With "-" the table alone goes to standard output.
  std::ostream& report = to_standard_output ? errors : out;
  // What is read as meant: the whole table, or its first lines, the rest
  // copied as it is.
  const ReadablePart readable = readable_part(table);
  const bool read_whole = readable.limit.empty();
  const std::string_view part = std::string_view(table.head).substr(0, readable.length);
  const auto finish_input = [&table] {
    if (!table.whole) {
      close_table(table.input);
    }
  };
  std::string_view nothing_to_fix;  // why, where the table is left as it was
  FixedTable fixed;
  if (read_whole && converter_reads_as_written(options, part)) {
    report << name << ": " << plain_reading_description() << "\n";
    nothing_to_fix = "the converter reads every line as written";
  } else {
    fixed =
        fix_table_text(part, name, options.max_warnings, options.show_source, options.colour,
                       read_whole ? RestOfTable::in_text : RestOfTable::left_in_place, options.grid_check);
    if (!fixed.description.empty()) {
      report << name << ": " << fixed.description << "\n";
    }
    const std::string refusal = read_whole ? "" : head_refusal(fixed, readable);
    if (fixed.error_count > 0 || !refusal.empty()) {
      finish_input();
    }
    if (!refusal.empty()) {
      report.flush();
      return report_failure(CHECK_PROGRAM, errors, name, refusal + "; the table is left as it was");
    }
    if (fixed.error_count > 0) {
      report << fixed.errors << name << ": " << counted(fixed.error_count, "error", "errors")
             << ": the table is not fixed, and left as it was\n";
      return finish_output(CHECK_PROGRAM, report, errors, COMPARER_TROUBLE);
    }
    // Written, a table of no record would leave nothing of what the person had.
    if (fixed.record_lines == 0) {
      const std::string kind = what_the_file_is(part);
      report.flush();
      return report_failure(CHECK_PROGRAM, errors, name,
                            "no data to convert: the file is " + kind +
                                (kind == "empty" ? "" : ", with no record line") + "; it is left as it was");
    }
    if (std::string_view(fixed.text) == part.substr(0, fixed.rest_start)) {
      nothing_to_fix = "every line would be written as it is";
    } else if (read_whole && same_values(converted_records(part), fixed.values)) {
      nothing_to_fix = "the converter writes the values the table says";
    }
  }
  const TableParts parts{
      nothing_to_fix.empty() ? std::string_view(fixed.text) : part,
      std::string_view(table.head).substr(nothing_to_fix.empty() ? fixed.rest_start : part.size()),
      table.whole ? nullptr : &table.input};
  result.whole = read_whole;
  if (!nothing_to_fix.empty()) {
    report << name << ": nothing to fix: " << nothing_to_fix << "; the table is left as it was\n";
    if (to_standard_output) {
      if (const int status = write_to_standard_output(options, parts, out, errors)) {
        finish_input();
        return status;
      }
    }
    finish_input();
    if (read_whole) {
      result.text = std::move(table.head);
    }
    std::string().swap(table.head);  // the table's check takes the room
    return finish_output(CHECK_PROGRAM, report, errors, 0);
  }
  const int status = to_standard_output ? write_to_standard_output(options, parts, out, errors)
                                        : replace_table(options, table.head, parts, errors);
  finish_input();
  std::string().swap(table.head);  // the fixed table's check takes the room
  if (status != 0) {
    return status;
  }
  const std::string changes = changes_made(fixed);
  report << name << ": fixed: " << counted(fixed.record_lines, "record line", "record lines") << " written"
         << (fixed.lines_kept > 0 ? " (" + grouped(fixed.lines_kept) + " of them as they were)" : "") << ", "
         << counted(fixed.numbers_rewritten, "number", "numbers")
         << " rewritten as the shortest text of their value" << (changes.empty() ? "" : "; " + changes)
         << (fixed.lines_copied > 0 || !read_whole
                 ? "; the lines after the record that fills the grid copied as they are"
                 : "")
         << (options.backup && !to_standard_output ? "; the table as it was is in " + name + "~" : "")
         << "\n";
  if (read_whole) {
    result.text = std::move(fixed.text);
  }
  return finish_output(CHECK_PROGRAM, report, errors, 0);
}
