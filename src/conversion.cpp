#include "conversion.hpp"

#include <string_view>
#include <system_error>

#include "record_line_scanner.hpp"
#include "value_file.hpp"

namespace {

int report_failure(std::string& errors, const std::filesystem::path& path, std::string_view reason) {
  errors.append(PROGRAM_NAME).append(": ").append(path.string()).append(": ").append(reason).append("\n");
  return 1;
}

// The converter's part of the counted line reads: every record line gives
// ten values; a read that stores nothing leaves the buffer, and so the
// record scanned from it, as it was.
struct RecordWriter {
  ValueFile& output;
  ValueRecord values{};

  std::size_t take_whole_line(std::string_view readable) {
    const std::size_t length = scan_usual_record_line(readable, values);
    if (length != 0) {
      write_record(output, values);
    }
    return length;
  }
  void line_read(std::string_view stored) {
    if (!stored.empty()) {
      values = scan_record_line(record_line(stored));
    }
    write_record(output, values);
  }
  void characters_dropped(std::string_view) {}
};

}  // namespace

int convert_table(const std::filesystem::path& input_path, const std::filesystem::path& output_path,
                  std::string& errors) {
  TableInput input;
  if (const auto error = open_table(input_path, input)) {
    return report_failure(errors, input_path, error.message());
  }

  ValueFile output;
  if (!open_value_file(output, output_path)) {
    close_table(input);
    return report_failure(errors, output_path, output.error.message());
  }

  RecordWriter writer{output};
  const bool has_text = read_record_lines(input, writer);
  int status = 0;
  if (input.error) {
    abandon_value_file(output);
    status = report_failure(errors, input_path, input.error.message());
  } else if (!has_text) {
    abandon_value_file(output);
    status = report_failure(errors, input_path, "no data to convert");
  } else if (!commit_value_file(output)) {
    status = report_failure(errors, output_path, output.error.message());
  }
  close_table(input);
  return status;
}

// The converter reports through the host's file interface alone: the
// standard streams and their locales would double its memory.
int run_conversion() {
  std::string errors;
  const int status = convert_table(INPUT_PATH, OUTPUT_PATH, errors);
  if (!errors.empty()) {
    errors.pop_back();  // the line feed: the host ends the line its own way
    host::write_error_line(errors);
  }
  return status;
}
