#include "table/table_check.hpp"

#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "convert/conversion.hpp"
#include "convert/table_input.hpp"
#include "convert/value_file.hpp"
#include "host/operands.hpp"
#include "table/check_kinds.hpp"
#include "table/check_pass.hpp"
#include "table/diagnostic_sink.hpp"
#include "table/difference_messages.hpp"
#include "table/reading.hpp"
#include "table/reading_comparison.hpp"
#include "table/reading_problems.hpp"
#include "table/record_order.hpp"
#include "text/diagnostics.hpp"
#include "text/program.hpp"

namespace {

// Records read as written, but whose index fields name every grid point
// once in another order.
bool records_out_of_grid_order(const TableReading& reading) {
  const std::optional<RecordOrder> order = order_of_records(reading);
  return order && order->first_out_of_place >= 0;
}

// Where the reading cannot read the table as meant, each reason no warning
// has named at its first place, those alike told once, and of each kind as
// many as --max-warnings shows.
void tell_reading_problems(const TableReading& reading, const std::vector<bool>& told,
                           const std::string& name, const CheckOptions& options, std::ostream& report) {
  DiagnosticSink notes(
      {name, Severity::note,
       std::vector<std::string_view>(std::begin(READING_PROBLEM_NAMES), std::end(READING_PROBLEM_NAMES)),
       options.max_warnings, false, options.colour});
  for (const ToldProblem& alike : problems_to_tell(reading, &told)) {
    const ReadingProblem& problem = *alike.first;
    const auto kind = static_cast<std::size_t>(problem.kind);
    const std::string message = "not read as meant: " + told_message(alike);
    report << (problem.line == 0
                   ? notes.about_table(kind, message)
                   : notes.located(kind, problem_position(reading, problem), message, std::nullopt, 0));
  }
  report << notes.notes_of_those_not_shown();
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
  bool grid_not_checked = false;
  int first_status =
      check_pass(table, options,
                 {.first_look = true, .out_of_range_as_one = fixed, .grid_not_checked = &grid_not_checked},
                 first_report, errors);
  // Records that name every grid point in another order than the grid's
  // are read as written, but not as meant: the first record line's index
  // fields, not 1 1 1, tell where to look.
  std::optional<TableReading> reading;
  if (first_status == 0 && grid_not_checked) {
    reading = read_table(table, RECORD_COUNT + 1);
    first_status = records_out_of_grid_order(*reading) ? 1 : 0;
  }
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
  // A record after the grid's last is all it takes to tell that the table
  // holds more than the converter reads.
  if (!reading) {
    reading = read_table(table, RECORD_COUNT + 1);
  }
  if (describe_reading && !reading->description.empty()) {
    report << name << ": " << reading->description << '\n';
  }
  const ReadingCause cause{features_the_converter_lacks(*reading), reading->dialect.thousands_mark,
                           reading->counts.scaled_numbers > 0};
  const std::optional<RecordComparison> records = compare_records(*reading, converted, options.grid_check);
  if (!records) {
    // The warnings first, which name the problems at their places; then the
    // problems no warning named, above them.
    ProblemsByLine causes = problems_by_line(*reading);
    std::ostringstream warnings;
    const int status = check_pass(
        table, options, {.cause = cause, .causes = &causes, .out_of_range_as_one = fixed}, warnings, errors);
    if (status == COMPARER_TROUBLE) {
      return status;
    }
    tell_reading_problems(*reading, causes.told, name, options, report);
    report << warnings.str();
    return finish_output(CHECK_PROGRAM, report, errors, status);
  }
  const Comparison comparison{*reading, *records, converted};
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

bool converter_reads_as_written(const CheckOptions& options, std::string_view table) {
  CheckOptions plain = options;
  plain.warned_records = nullptr;
  plain.converted_values = nullptr;
  std::ostringstream report;
  std::ostringstream errors;
  bool grid_not_checked = false;
  return check_pass(table, plain, {.first_look = true, .grid_not_checked = &grid_not_checked}, report,
                    errors) == 0 &&
         (!grid_not_checked || !records_out_of_grid_order(read_table(table, RECORD_COUNT + 1)));
}

int check_opened_table(const CheckOptions& options, OpenedTable& table, std::ostream& report,
                       std::ostream& errors) {
  const ReadablePart part = readable_part(table);
  if (part.limit.empty()) {
    return check_table_text(options, table.head, report, errors);
  }
  // Larger: checked as a stream, the bytes read ahead first.
  const std::string name = operand_name(options.table);
  report << diagnostic_line(name, Severity::note,
                            "the table " + part.limit +
                                ", more than is read as a person reads it: each warning is a place "
                                "where the converter reads it otherwise than written",
                            "", options.colour);
  table.input.unread_bytes = table.head;
  return check_pass(table.input, options, {}, report, errors);
}

int check_table(const CheckOptions& options, std::ostream& report, std::ostream& errors) {
  OpenedTable table;
  if (const int status = open_table(options.table, table, errors)) {
    return status;
  }
  return check_opened_table(options, table, report, errors);
}
