#include "convert/conversion.hpp"

#include <algorithm>
#include <string_view>
#include <system_error>

#include "convert/record_line_scanner.hpp"
#include "convert/value_file.hpp"
#include "host/operands.hpp"
#include "text/diagnostics.hpp"
#include "text/program.hpp"

namespace {

int report_failure(std::string& errors, const std::string& name, std::string_view reason) {
  errors.append(failure_message(CONVERT_PROGRAM, name, reason)).append("\n");
  return CONVERT_PROGRAM.failure_status;
}

// Standard output is no file of the person's: its failure is told as every
// program tells a failed write there.
int report_write_error(std::string& errors, std::error_code reason) {
  errors.append(write_error_message(CONVERT_PROGRAM, reason)).append("\n");
  return CONVERT_PROGRAM.failure_status;
}

// Text after a number that holds more than white space: a part of the
// table's number ("1.5D+03", "2,5") or the next field's, which the value
// file does not hold.
bool loses_text(std::string_view rest) {
  return rest.find_first_not_of(" \t\v\f\r") != std::string_view::npos;
}

// What the value fields of one record line, scanned the general way, did.
void note_value_fields(std::string_view line, const RecordLineReport& report, TableFindings& findings) {
  bool without_a_number = false;
  bool with_text_after = false;
  for (int field = LEADING_FIELD_COUNT; field < FIELD_COUNT; ++field) {
    const FieldReport& step = report[static_cast<std::size_t>(field)];
    without_a_number |= !step.found;
    with_text_after |= loses_text(text_after_number(line, step));
  }
  findings.lines_without_a_number += without_a_number ? 1 : 0;
  findings.lines_with_text_after_a_number += with_text_after ? 1 : 0;
}

// Whether the lines name every grid point once, whatever their order: the
// run writes each line's values in the line's place, so a table in another
// order (reversed, slabs joined out of order) is written wrong however well
// its lines are formed. While the lines name the grid's points in its order
// from the first, nothing is kept. A table in another order may name a few
// points twice besides, a line written twice: where the lines jump back
// further than that moves them, or walk the grid backwards, it is still
// another order.
class PointTally {
 public:
  bool counting() const { return possible_; }
  // Only once the lines have left the grid's order does a line in step
  // need telling.
  bool wants_lines_in_step() const { return possible_ && !named_.empty(); }
  void line(int read, std::optional<int> named) {
    if (!possible_) {
      return;
    }
    if (!named) {
      possible_ = false;
      return;
    }
    if (named_.empty()) {
      if (*named == read) {
        return;
      }
      named_.assign(static_cast<std::size_t>(RECORD_COUNT), false);
      std::fill_n(named_.begin(), read, true);
    }
    if (last_named_ >= 0) {
      jumped_back_ = jumped_back_ || last_named_ - *named > MOST_NAMED_TWICE;
      forward_steps_ += *named >= last_named_ ? 1 : 0;
    }
    last_named_ = *named;
    out_of_place_ += *named != read ? 1 : 0;
    if (named_[static_cast<std::size_t>(*named)] && ++named_twice_ > MOST_NAMED_TWICE) {
      possible_ = false;
    }
    named_[static_cast<std::size_t>(*named)] = true;
  }
  // After `reads`, each naming a grid point of its own (those in step from
  // the first untold): every point, where they are all the run's reads, or
  // all but a few in another order.
  int out_of_place(int reads) const {
    const bool in_another_order = named_twice_ == 0 || jumped_back_ || forward_steps_ <= MOST_NAMED_TWICE;
    return possible_ && reads == RECORD_COUNT && in_another_order ? out_of_place_ : 0;
  }
  int named_twice() const { return named_twice_; }

 private:
  static constexpr int MOST_NAMED_TWICE = 16;
  bool possible_ = true;
  int out_of_place_ = 0;
  int named_twice_ = 0;
  int last_named_ = -1;
  bool jumped_back_ = false;
  int forward_steps_ = 0;    // lines naming a later point than the line before
  std::vector<bool> named_;  // empty while every line named its own point
};

// The lines after the run's last read that hold a number, as a record line's
// fields are read: a second table appended, a record's tail past the end.
int lines_with_numbers(std::string_view rest) {
  int count = 0;
  while (!rest.empty()) {
    const std::size_t end = std::min(rest.find('\n'), rest.size());
    RecordLineReport report;
    scan_record_line(rest.substr(0, end), report);
    count += std::any_of(report.begin(), report.end(), [](const FieldReport& field) { return field.found; })
                 ? 1
                 : 0;
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  return count;
}

// Where the records leave the grid points their lines name. The grid check
// is given only the lines that could change what it knows: a line of the
// usual form whose index fields hold the patterns of the grid point
// expected of it is not one. The scanner delimits such fields by those
// patterns, in place of counting their digits, so they cost nothing more.
class GridWatch {
 public:
  // What the next line's index fields are expected to hold: patterns that
  // no field holds, while no line is in step.
  const IndexFieldPatterns& expected() const { return expected_; }
  // A line of the usual form, `length` characters at the start of
  // `readable`, ending with its line feed.
  void usual_line(std::string_view readable, std::size_t length, bool as_expected) {
    if (as_expected) {
      if (tally_.wants_lines_in_step()) {
        tally_.line(read_, expected_record());
      }
      advance_expected();
    } else if (watching_) {
      usual_line_off_the_count(std::string_view(readable.data(), length));
    } else if (tally_.counting()) {
      RecordLineReport report;
      scan_record_line(std::string_view(readable.data(), length), report);
      tally_.line(read_, named_record(report));
    }
    ++read_;
  }
  void line_read(std::string_view stored, const RecordLineReport& report) {
    if (watching_) {
      tell(named_record(report),
           std::all_of(stored.begin(), stored.end(), [](char c) { return is_white_space(c); }));
    } else if (tally_.counting()) {
      tally_.line(read_, named_record(report));
    }
    ++read_;
    lines_more_than_reads_ -= stored.back() == '\n' ? 0 : 1;
  }
  // Once the input has ended, every later read finds its end too.
  void empty_read() {
    tally_.line(read_, std::nullopt);
    ++read_;
  }
  // An empty or one-character line gives its line feed to the characters
  // dropped.
  void characters_dropped(std::string_view dropped) {
    if (dropped == "  ") {  // as the lines of most tables begin
      return;
    }
    lines_more_than_reads_ += std::count(dropped.begin(), dropped.end(), '\n');
  }
  void finish(TableFindings& findings) {
    for (const GridFinding& finding : grid_.end()) {
      note(finding);
    }
    findings.grid_departure = departure_;
    findings.grid_offset = grid_.offset();
    findings.records_out_of_grid_order = tally_.out_of_place(read_);
    findings.points_named_twice = findings.records_out_of_grid_order > 0 ? tally_.named_twice() : 0;
  }

 private:
  static bool shifts_records(const GridFinding& finding) {
    return finding.departure != GridDeparture::swapped && finding.departure != GridDeparture::typo;
  }
  // A line that names no grid point at all is not told: it keeps its
  // record, and its index fields may only read otherwise than written
  // (numpy's "1.000000000000000000e+00" read from its third character).
  void note(const GridFinding& finding) {
    if (finding.departure == GridDeparture::no_grid_point) {
      return;
    }
    if (!departure_ || (!shifts_records(*departure_) && shifts_records(finding))) {
      departure_ = finding;
    }
  }
  void expect(std::optional<int> record) {
    in_step_ = record && *record >= 0 && *record < RECORD_COUNT;
    if (!in_step_) {
      expected_ = {&NO_FIELD_PATTERN, &NO_FIELD_PATTERN, &NO_FIELD_PATTERN};
      return;
    }
    const GridPoint point = grid_point(*record);
    expected_ = {&INDEX_PATTERNS[static_cast<std::size_t>(point.a)],
                 &INDEX_PATTERNS[static_cast<std::size_t>(point.b)],
                 &INDEX_PATTERNS[static_cast<std::size_t>(point.c)]};
  }
  int expected_record() const {
    const auto index = [this](std::size_t field) {
      return static_cast<int>(expected_[field] - INDEX_PATTERNS.data()) - 1;
    };
    return grid_record({index(0) + 1, index(1) + 1, index(2) + 1});
  }
  void advance_expected() {
    if (++expected_[2] == INDEX_PATTERNS.data() + INNER_COUNT + 1) {
      expect(expected_record());  // one past the last index: the next record
    }
  }
  // Index fields whose text is not the expected point's: the scanner's
  // rules decide what they name (with leading zeros, still that point).
  void usual_line_off_the_count(std::string_view line) {
    RecordLineReport report;
    scan_record_line(line, report);
    tell(named_record(report), false);
  }
  void tell(std::optional<int> named, bool blank) {
    tally_.line(read_, named);
    if (in_step_ && named == expected_record()) {
      advance_expected();
      return;
    }
    for (const GridFinding& finding :
         grid_.line(read_, named, {read_ + 1 + lines_more_than_reads_, 1}, blank)) {
      note(finding);
    }
    watching_ = grid_.wants_line(read_ + 1);
    expect(grid_.record_in_step(read_ + 1));
  }

  GridCheck grid_;
  bool watching_ = true;  // whether any later line can change what the grid check knows
  // Whether the grid check needs the next line only where it names another
  // point than the expected one, whose indices' patterns these are.
  bool in_step_ = false;
  IndexFieldPatterns expected_{&NO_FIELD_PATTERN, &NO_FIELD_PATTERN, &NO_FIELD_PATTERN};
  int read_ = 0;
  // The line of the table the next read starts in, less the reads before
  // it: each read takes one line end, unless it ends without one, and
  // the characters dropped take those of empty and one-character lines.
  long lines_more_than_reads_ = 0;
  std::optional<GridFinding> departure_;
  PointTally tally_;
};

// The values the run writes for each of its counted reads: every record
// line gives ten values; a read that stores nothing leaves the buffer, and
// so the record scanned from it, as it was. A line of the usual form, taken
// whole, has ten numbers and nothing after them by its form: only lines read
// the general way are looked at for findings, and the usual way costs
// nothing more.
struct RecordValues {
  TableFindings& findings;
  ValueRecord values{};
  RecordLineReport report{};  // of the last line read the general way

  std::size_t take_whole_line(std::string_view readable) { return scan_usual_record_line(readable, values); }
  // The same, with the index fields expected of the line: `as_expected`
  // tells whether they hold just those.
  std::size_t take_whole_line(std::string_view readable, const IndexFieldPatterns& expected,
                              bool& as_expected) {
    return scan_usual_record_line(readable, values, expected, as_expected);
  }
  void line_read(std::string_view stored) {
    if (stored.empty()) {
      ++findings.empty_reads;
      return;
    }
    const std::string_view line = record_line(stored);
    values = scan_record_line(line, report);
    note_value_fields(line, report, findings);
  }
};

// The converter's part of the counted line reads: each read's values go to
// the value file, and its index fields to the grid watch.
struct RecordWriter {
  ValueFile& output;
  RecordValues reader;
  GridWatch grid{};

  std::size_t take_whole_line(std::string_view readable) {
    bool as_expected = false;
    const std::size_t length = reader.take_whole_line(readable, grid.expected(), as_expected);
    if (length != 0) {
      write_record(output, reader.values);
      grid.usual_line(readable, length, as_expected);
    }
    return length;
  }
  void line_read(std::string_view stored) {
    reader.line_read(stored);
    if (stored.empty()) {
      grid.empty_read();
    } else {
      grid.line_read(stored, reader.report);
    }
    write_record(output, reader.values);
  }
  void characters_dropped(std::string_view dropped) { grid.characters_dropped(dropped); }
};

// The same reads with the records kept in memory, in place of a value file.
struct RecordCollector {
  std::vector<ValueRecord>& records;
  RecordValues reader;

  std::size_t take_whole_line(std::string_view readable) {
    const std::size_t length = reader.take_whole_line(readable);
    if (length != 0) {
      records.push_back(reader.values);
    }
    return length;
  }
  void line_read(std::string_view stored) {
    reader.line_read(stored);
    records.push_back(reader.values);
  }
  void characters_dropped(std::string_view) {}
};

// A grid finding in the converter's words: what it did to the records.
std::string departure_message(const GridFinding& finding) {
  const std::string line = "line " + std::to_string(finding.at.line);
  const std::string shifted_from_here = "from " + line + " on, every record is shifted: ";
  switch (finding.departure) {
    case GridDeparture::missing:
      return (finding.missing == 1 ? std::string("a record line is")
                                   : grouped(finding.missing) + " record lines are") +
             " missing before " + line + ": every record from there on is shifted";
    case GridDeparture::repeated:
      return shifted_from_here + line + " repeats record " + grid_indices(*finding.named);
    case GridDeparture::extra_line:
      return shifted_from_here + line + " is an extra " + (finding.blank ? "blank " : "") + "line";
    case GridDeparture::blank_first_line:
      return "from line 1 on, every record is shifted: line 1 is an extra blank line";
    case GridDeparture::other_order:
      return "the index fields run the first index fastest (1 1 1, then 2 1 1), but the records run the last "
             "one fastest (1 1 1, then 1 1 2): from " +
             line + " on, the records hold other grid points' values";
    case GridDeparture::swapped:
      return line + " and the next line are swapped: records " + grid_indices(finding.record) + " and " +
             grid_indices(finding.record + 1) + " hold each other's values";
    case GridDeparture::typo:
      return line + " is record " + grid_indices(finding.record) + ", but its index fields name " +
             grid_indices(*finding.named) + ": a typo, since the lines around it are in step";
    case GridDeparture::no_grid_point:
      break;  // not told (GridWatch::note)
  }
  return {};
}

}  // namespace

int convert_table(const std::filesystem::path& input_path, const std::filesystem::path& output_path,
                  std::string& errors, TableFindings* findings) {
  TableInput input;
  if (const auto error = open_operand(input_path, input.file)) {
    return report_failure(errors, operand_name(input_path), error.message());
  }

  ValueFile output;
  const bool to_standard_output = output_path == std::filesystem::path(STANDARD_INPUT_OPERAND);
  if (to_standard_output) {
    open_value_stream(output, host::standard_output());
  } else if (!open_value_file(output, output_path)) {
    close_table(input);
    return report_failure(errors, operand_name(output_path), output.error.message());
  }

  TableFindings found;
  RecordWriter writer{output, {found}};
  const bool has_text = read_record_lines(input, writer);
  writer.grid.finish(found);
  found.lines_with_numbers_after = lines_with_numbers(read_ahead(input));
  found.all_lines_after_seen = input.ended;
  int status = 0;
  if (input.error) {
    abandon_value_file(output);
    status = report_failure(errors, operand_name(input_path), input.error.message());
  } else if (!has_text) {
    abandon_value_file(output);
    status = report_failure(errors, operand_name(input_path), "no data to convert");
  } else if (!commit_value_file(output)) {
    status = to_standard_output ? report_write_error(errors, output.error)
                                : report_failure(errors, operand_name(output_path), output.error.message());
  } else if (findings != nullptr) {
    *findings = found;
  }
  close_table(input);
  return status;
}

std::vector<ValueRecord> converted_records(std::string_view table) {
  TableInput input;
  read_from_memory(input, table);
  std::vector<ValueRecord> records;
  records.reserve(RECORD_COUNT);
  TableFindings found;
  RecordCollector collector{records, {found}};
  if (!read_record_lines(input, collector)) {
    records.clear();
  }
  return records;
}

std::vector<std::string> finding_warnings(const TableFindings& findings, const std::string& table_operand,
                                          bool colour) {
  const std::string end = " (garvo-check " + as_shell_word(table_operand) + " shows where)";
  std::vector<std::string> messages;
  if (findings.lines_without_a_number > 0) {
    messages.push_back(
        counted(findings.lines_without_a_number, "record line has", "record lines have") +
        " a value field that gives no number: its value repeats the line's last number, or is 1" + end);
  }
  if (findings.lines_with_text_after_a_number > 0) {
    messages.push_back(
        counted(findings.lines_with_text_after_a_number, "record line has", "record lines have") +
        " a value field whose text goes on after its number: the rest is ignored" + end);
  }
  // The order is the cause of every departure the grid check would tell,
  // which tells better only lines swapped with the next and another loop
  // order.
  const bool told_by_the_grid_check =
      findings.grid_departure && (findings.grid_departure->departure == GridDeparture::swapped ||
                                  findings.grid_departure->departure == GridDeparture::other_order);
  // Of an order with points named twice, what the grid check finds (a
  // typo naming another line's point) tells better still.
  const bool an_order = findings.records_out_of_grid_order > 0 &&
                        (findings.points_named_twice == 0 || !findings.grid_departure);
  if (an_order && !told_by_the_grid_check) {
    messages.push_back(
        (findings.points_named_twice == 0
             ? std::string("the index fields name every grid point once, but not in grid order")
             : "the index fields name the grid points in another order than the grid's, " +
                   counted(findings.points_named_twice, "point", "points") + " twice") +
        ": the value file holds each line's values in the line's place, so " +
        counted(findings.records_out_of_grid_order, "record holds", "records hold") +
        " another point's values" + end);
  } else if (findings.grid_departure) {
    messages.push_back(departure_message(*findings.grid_departure) + end);
  }
  if (findings.lines_with_numbers_after > 0) {
    // Of a longer input the run sees only what it read ahead.
    messages.push_back((findings.all_lines_after_seen ? "" : "at least ") +
                       counted(findings.lines_with_numbers_after, "line after the run's last read holds",
                               "lines after the run's last read hold") +
                       " numbers, which the value file does not hold: the run stops after " +
                       grouped(RECORD_COUNT) + " line reads" + end);
  }
  // Lines missing mid-table make it end early by as many records: the
  // table's last line then names the last grid point.
  const bool ends_early_by_lines_missing = findings.grid_departure &&
                                           findings.grid_departure->departure == GridDeparture::missing &&
                                           findings.grid_offset == findings.empty_reads;
  if (findings.empty_reads > 0 && !ends_early_by_lines_missing) {
    messages.push_back("the table ends after " +
                       counted(RECORD_COUNT - findings.empty_reads, "record line", "record lines") +
                       ": the remaining " +
                       counted(findings.empty_reads, "record repeats", "records repeat") + " the last" + end);
  }
  // "-" is "<stdin>"
  const std::string location =
      std::string(CONVERT_PROGRAM.name) + ": " + operand_name(operand_path(table_operand));
  std::vector<std::string> warnings;
  for (const std::string& message : messages) {
    warnings.push_back(diagnostic_line(location, Severity::warning, message, "", colour));
    warnings.back().pop_back();  // the line feed: the host ends the line its own way
  }
  return warnings;
}

// The converter reports through the host's file interface alone: the
// standard streams and their locales would double its memory.
int run_conversion(const std::filesystem::path& input_path, const std::filesystem::path& output_path,
                   const std::string& table_operand, bool colour) {
  std::string errors;
  TableFindings findings;
  const int status = convert_table(input_path, output_path, errors, &findings);
  if (!errors.empty()) {
    errors.pop_back();  // the line feed: the host ends the line its own way
    host::write_error_line(errors);
  }
  for (const std::string& warning : finding_warnings(findings, table_operand, colour)) {
    host::write_error_line(warning);
  }
  return status;
}

int run_conversion(bool colour) { return run_conversion(INPUT_PATH, OUTPUT_PATH, INPUT_PATH, colour); }
