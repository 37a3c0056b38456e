#include "convert/conversion.hpp"

#include <string_view>
#include <system_error>

#include "programs/command_line.hpp"
#include "table/diagnostics.hpp"
#include "convert/record_line_scanner.hpp"
#include "convert/value_file.hpp"

namespace {

int report_failure(std::string& errors, const std::string& name, std::string_view reason) {
  errors.append(PROGRAM_NAME).append(": ").append(name).append(": ").append(reason).append("\n");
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

// The converter's part of the counted line reads: each read's values go to
// the value file.
struct RecordWriter {
  ValueFile& output;
  RecordValues reader;

  std::size_t take_whole_line(std::string_view readable) {
    const std::size_t length = reader.take_whole_line(readable);
    if (length != 0) {
      write_record(output, reader.values);
    }
    return length;
  }
  void line_read(std::string_view stored) {
    reader.line_read(stored);
    write_record(output, reader.values);
  }
  void characters_dropped(std::string_view) {}
};

}  // namespace

void RecordValues::line_read(std::string_view stored) {
  if (stored.empty()) {
    ++findings.empty_reads;
    return;
  }
  const std::string_view line = record_line(stored);
  RecordLineReport report;
  values = scan_record_line(line, report);
  note_value_fields(line, report, findings);
}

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
  if (findings.empty_reads > 0) {
    messages.push_back("the table ends after " +
                       counted(RECORD_COUNT - findings.empty_reads, "record line", "record lines") +
                       ": the remaining " +
                       counted(findings.empty_reads, "record repeats", "records repeat") + " the last" + end);
  }
  // "-" is "<stdin>"
  const std::string location = std::string(PROGRAM_NAME) + ": " + operand_name(operand_path(table_operand));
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
