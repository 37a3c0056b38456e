#include "dump/value_dump.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "programs/command_line.hpp"
#include "convert/conversion.hpp"
#include "host/host_file.hpp"
#include "convert/value_file.hpp"
#include "table/diagnostics.hpp"

namespace {

// Numbers that overflow to the infinities: no table can write an infinity
// otherwise.
constexpr std::string_view POSITIVE_INFINITY_TEXT = "1e39";
constexpr std::string_view NEGATIVE_INFINITY_TEXT = "-1e39";
constexpr std::string_view NOT_A_NUMBER_TEXT = "nan";
constexpr int NOT_A_NUMBER_REPORTS = 10;

int report_failure(std::ostream& errors, const std::filesystem::path& path, std::string_view reason) {
  errors << DUMP_PROGRAM_NAME << ": " << operand_name(path) << ": " << reason << '\n';
  return DUMP_PROGRAM.failure_status;
}

}  // namespace

char* write_value_text(float value, char* at, char* end) {
  std::string_view special;
  if (std::isinf(value)) {
    special = value > 0 ? POSITIVE_INFINITY_TEXT : NEGATIVE_INFINITY_TEXT;
  } else if (std::isnan(value)) {
    special = NOT_A_NUMBER_TEXT;
  } else {
    return std::to_chars(at, end, value).ptr;
  }
  return std::copy(special.begin(), special.end(), at);
}

namespace {

// A grid index right-aligned in three columns, as the example table has it.
char* write_index(int index, char* at) {
  char digits[16];
  const char* digits_end = std::to_chars(digits, digits + sizeof digits, index).ptr;
  for (auto width = digits_end - digits; width < 3; ++width) {
    *at++ = ' ';
  }
  return std::copy(static_cast<const char*>(digits), digits_end, at);
}

}  // namespace

int dump_values(const std::filesystem::path& path, std::ostream& table, std::ostream& errors) {
  // One byte more than a value file is asked for, to tell a longer file.
  std::string bytes;
  if (const auto error = read_operand(path, VALUE_FILE_SIZE + 1, bytes)) {
    return report_failure(errors, path, error.message());
  }
  if (bytes.size() > VALUE_FILE_SIZE) {
    return report_failure(errors, path,
                          "not a value file: more than " + counted(VALUE_FILE_SIZE, "byte", "bytes"));
  }
  if (bytes.size() < VALUE_FILE_SIZE) {
    return report_failure(
        errors, path,
        "not a value file: " + counted(bytes.size(), "byte", "bytes") + ", not " + grouped(VALUE_FILE_SIZE));
  }
  long not_a_number = 0;
  // Ten values of at most 15 characters, the indices and the separators.
  char line[256];
  char* const line_end = line + sizeof line;
  for (int record = 0; record < RECORD_COUNT; ++record) {
    // Two spaces for the two characters the converter drops before each
    // line, the grid indices, then the ten values.
    const GridPoint point = grid_point(record);
    char* at = line;
    *at++ = ' ';
    for (const int index : {point.a, point.b, point.c}) {
      *at++ = ' ';
      at = write_index(index, at);
    }
    for (int j = 0; j < VALUE_FIELD_COUNT; ++j) {
      const float value = read_value(bytes.data() + record * RECORD_SIZE + j * VALUE_SIZE);
      if (std::isnan(value) && ++not_a_number <= NOT_A_NUMBER_REPORTS) {
        errors << DUMP_PROGRAM_NAME << ": " << operand_name(path) << ": record " << record + 1 << " ("
               << point.a << "," << point.b << "," << point.c << ") value " << j + 1
               << " is not a number; no table can hold it\n";
      }
      *at++ = ' ';
      at = write_value_text(value, at, line_end);
    }
    *at++ = '\n';
    table.write(line, at - line);
    if (const auto error = output_error(table)) {
      return write_error(DUMP_PROGRAM, errors, error);
    }
  }
  if (not_a_number > NOT_A_NUMBER_REPORTS) {
    errors << DUMP_PROGRAM_NAME << ": " << operand_name(path) << ": "
           << counted(not_a_number - NOT_A_NUMBER_REPORTS, "more value is not a number", "more values are not numbers")
           << "\n";
  }
  return finish_output(DUMP_PROGRAM, table, errors, not_a_number > 0 ? 1 : 0);
}

int run_dump(int argc, const char* const* argv, std::ostream& out, std::ostream& errors) {
  const CommandLine command_line = read_command_line(argc, argv, {}, {});
  if (!command_line.mistake.empty()) {
    return usage_error(DUMP_PROGRAM, errors, command_line.mistake);
  }
  if (command_line.help) {
    out << usage_line(DUMP_PROGRAM) << "Writes VALUES (default: the converter's output, " << OUTPUT_PATH
        << "; - for standard\n"
           "input) as a table in the converter's input layout, one line per record: the\n"
           "grid indices, then the ten values, each as the shortest decimal that reads\n"
           "back to the same bits (infinities as 1e39 and -1e39). garvo-convert turns the\n"
           "table into the same value file again.\n"
           "\n"
           "  --help     show this help and exit\n"
           "  --version  show the version and exit\n"
           "\n"
           "Exit status: 0 when every value was written; 1 when VALUES cannot be read or\n"
           "is not a value file of "
        << grouped(VALUE_FILE_SIZE)
        << " bytes, when a value is not a number\n"
           "(written as nan, which no table can hold), or when the table cannot be\n"
           "written; 2 when the command line is wrong.\n";
    return finish_output(DUMP_PROGRAM, out, errors, 0);
  }
  if (command_line.version) {
    print_version(DUMP_PROGRAM, out);
    return finish_output(DUMP_PROGRAM, out, errors, 0);
  }
  return dump_values(
      command_line.operands.empty() ? OUTPUT_PATH : operand_path(command_line.operands.front()), out, errors);
}
