/*
 * Turns the bytes of a value file into a text table, a numpy file or a PNG picture. The command
 * line is settled first, so that help, version and usage mistakes are answered before any value is
 * read. Then either the table is written or the other outputs are, never both. Both ways begin
 * with the same read, which accepts exactly one size, so the code after it can index the bytes
 * without checking bounds. Each step returns a status that is handed up as the run's result.
 */
#include "dump/value_dump.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "programs/command_line.hpp"
#include "convert/conversion.hpp"
#include "host/host_file.hpp"
#include "convert/value_file.hpp"
#include "table/diagnostics.hpp"
#include "dump/npy_file.hpp"
#include "dump/output_file.hpp"
#include "dump/png_image.hpp"
#include "dump/value_picture.hpp"

namespace {

// Numbers that overflow to the infinities: no table can write an infinity
// otherwise.
constexpr std::string_view POSITIVE_INFINITY_TEXT = "1e39";
constexpr std::string_view NEGATIVE_INFINITY_TEXT = "-1e39";
constexpr std::string_view NOT_A_NUMBER_TEXT = "nan";
// A value file holds 337,920 values and each may be NaN: the first ten get a message of their own,
// the rest one count at the end.
constexpr int NOT_A_NUMBER_REPORTS = 10;

// Returns the failure status, so that a caller can report and return in one statement.
int report_failure(std::ostream& errors, const std::filesystem::path& path, std::string_view reason) {
  errors << DUMP_PROGRAM_NAME << ": " << operand_name(path) << ": " << reason << '\n';
  return DUMP_PROGRAM.failure_status;
}

}  // namespace

// Returns the place after the last character written; no zero byte is added. Only the ordinary
// numbers are held to `end`: the caller must leave room for the special texts, at most five
// characters.
char* write_value_text(float value, char* at, char* end) {
  std::string_view special;
  if (std::isinf(value)) {
    special = value > 0 ? POSITIVE_INFINITY_TEXT : NEGATIVE_INFINITY_TEXT;
  } else if (std::isnan(value)) {
    // One text for every NaN, whatever its sign or payload, where `to_chars` could write them
    // differently.
    special = NOT_A_NUMBER_TEXT;
  } else {
    // Without a precision, `to_chars` gives the shortest text that reads back to the same float:
    // 0.1f becomes 0.1, not 0.100000001.
    return std::to_chars(at, end, value).ptr;
  }
  return std::copy(special.begin(), special.end(), at);
}

namespace {

// A grid index right-aligned in three columns, as the example table has it.
char* write_index(int index, char* at) {
  char digits[16];
  const char* digits_end = std::to_chars(digits, digits + sizeof digits, index).ptr;
  // The digits are made apart first, since their number decides the padding: 7 gets two spaces, 33
  // gets one. An index of three digits or more would get none and be written whole.
  for (auto width = digits_end - digits; width < 3; ++width) {
    *at++ = ' ';
  }
  return std::copy(static_cast<const char*>(digits), digits_end, at);
}

}  // namespace

namespace {

// Reads the whole value file; returns 0, or reports why not and returns 2.
int read_value_file(const std::filesystem::path& path, std::string& bytes, std::ostream& errors) {
  // One byte more than a value file is asked for, to tell a longer file.
  if (const auto error = read_operand(path, VALUE_FILE_SIZE + 1, bytes)) {
    return report_failure(errors, path, error.message());
  }
  if (bytes.size() > VALUE_FILE_SIZE) {
    // The read was cut off one byte past the size of a value file, so the true length is not known
    // here and the message says only "more than".
    return report_failure(errors, path,
                          "not a value file: more than " + counted(VALUE_FILE_SIZE, "byte", "bytes"));
  }
  if (bytes.size() < VALUE_FILE_SIZE) {
    return report_failure(
        errors, path,
        "not a value file: " + counted(bytes.size(), "byte", "bytes") + ", not " + grouped(VALUE_FILE_SIZE));
  }
  return 0;
}

// The picture and the numpy file that the command line asks for, instead
// of the table.
int write_other_outputs(const std::filesystem::path& path, const std::optional<std::string>& picture,
                        const std::optional<std::string>& npy, std::ostream& errors) {
  std::string bytes;
  if (const int status = read_value_file(path, bytes, errors)) {
    return status;
  }
  // The two outputs are independent: when the numpy file fails, the picture is still tried, and
  // the greater status is returned.
  int status = 0;
  if (npy) {
    status =
        std::max(status, write_output_file(DUMP_PROGRAM, operand_path(*npy), npy_file(bytes), errors));
  }
  if (picture) {
    // The numpy file has to be written before this, because `bytes` is given up as soon as the
    // picture is drawn.
    const RgbImage image =
        draw_values(bytes, operand_name(path) + ", " + grouped(bytes.size()) + " bytes", {});
    bytes = std::string();  // the encoder's own copies take the room
    const std::string png = encode_png(image);
    status = std::max(
        status, png.empty() ? report_failure(errors, path, "not enough memory for the picture")
                            : write_output_file(DUMP_PROGRAM, operand_path(*picture), png, errors));
  }
  return status;
}

}  // namespace

// The whole file is read and its size checked before the first line goes out, so a file of the
// wrong size leaves `table` untouched.
int dump_values(const std::filesystem::path& path, std::ostream& table, std::ostream& errors) {
  std::string bytes;
  if (const int status = read_value_file(path, bytes, errors)) {
    return status;
  }
  long not_a_number = 0;
  // Ten values of at most 15 characters, the indices and the separators.
  char line[256];
  // The longest line stays well within the buffer: 13 characters up to the last index, ten times
  // 16 for the values with their spaces, and the line feed make 174 of 256.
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
      // Records lie in the file in the order `grid_point` counts them. Record 34 (from 0) is grid
      // point (1,2,2), and its value j = 3 starts at byte 34 * 40 + 3 * 4 = 1372.
      const float value = read_value(bytes.data() + record * RECORD_SIZE + j * VALUE_SIZE);
      // The count rises for every NaN, before it is compared with the limit: with 12 of them, ten
      // are reported here and the closing line tells of 2 more.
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
    // Checked after each line, so that a failed output ends the dump here instead of after all the
    // remaining records.
    if (const auto error = output_error(table)) {
      return write_error(DUMP_PROGRAM, errors, error);
    }
  }
  if (not_a_number > NOT_A_NUMBER_REPORTS) {
    errors << DUMP_PROGRAM_NAME << ": " << operand_name(path) << ": "
           << counted(not_a_number - NOT_A_NUMBER_REPORTS, "more value is not a number", "more values are not numbers")
           << "\n";
  }
  // A single NaN makes the status 1 even though the table has been written to its end.
  return finish_output(DUMP_PROGRAM, table, errors, not_a_number > 0 ? 1 : 0);
}

int run_dump(int argc, const char* const* argv, std::ostream& out, std::ostream& errors) {
  const CommandLine command_line = read_command_line(argc, argv, {"--picture", "--npy"}, {});
  if (!command_line.mistake.empty()) {
    return usage_error(DUMP_PROGRAM, errors, command_line.mistake);
  }
  if (command_line.help) {
    // The grid's shape and the ten values are spelled out in this text, while the byte count comes
    // from `VALUE_FILE_SIZE`: a change to the grid's constants must be made here by hand.
    out << usage_line(DUMP_PROGRAM) << "Writes VALUES (default: the converter's output, " << OUTPUT_PATH
        << "; - for standard\n"
           "input) as a table in the converter's input layout, one line per record: the\n"
           "grid indices, then the ten values, each as the shortest decimal that reads\n"
           "back to the same bits (infinities as 1e39 and -1e39). garvo-convert turns the\n"
           "table into the same value file again.\n"
           "\n"
           "With --picture or --npy, no table is written: --picture writes PNG, a picture\n"
           "of the values (a panel for each value field, a tile for each a, rows b and\n"
           "columns c; viridis colours from each panel's least to its greatest finite\n"
           "value); --npy writes NPY, a numpy file of the grid, shape (32, 32, 33, 10).\n"
           "\n"
           "  --picture PNG  write a picture of the values to PNG\n"
           "  --npy NPY      write the values as a numpy .npy file to NPY\n"
           "  --help         show this help and exit\n"
           "  --version      show the version and exit\n"
           "\n"
           "Exit status: 0 when every value was written (a picture or numpy file holds\n"
           "NaN as it is); 1 when VALUES cannot be read or is not a value file of\n"
        << grouped(VALUE_FILE_SIZE)
        << " bytes, when a value is not a number (written to the table as nan, which\n"
           "no table can hold), or when the table, picture or numpy file cannot be\n"
           "written; 2 when the command line is wrong.\n";
    return finish_output(DUMP_PROGRAM, out, errors, 0);
  }
  if (command_line.version) {
    print_version(DUMP_PROGRAM, out);
    return finish_output(DUMP_PROGRAM, out, errors, 0);
  }
  const std::filesystem::path values =
      command_line.operands.empty() ? OUTPUT_PATH : operand_path(command_line.operands.front());
  // An empty file name is refused before anything is read or written, so one bad option cannot
  // leave the other's output behind.
  for (const auto& [option, file] : command_line.values) {
    if (file.empty()) {
      return usage_error(DUMP_PROGRAM, errors, std::string(option) + " needs a file name");
    }
  }
  // An option that was not given becomes `nullopt`, which is what tells `write_other_outputs` to
  // skip that output.
  const auto given = [&](std::string_view option) {
    const std::string* file = command_line.value_of(option);
    return file ? std::optional<std::string>(*file) : std::nullopt;
  };
  const std::optional<std::string> picture = given("--picture");
  const std::optional<std::string> npy = given("--npy");
  if (picture || npy) {
    return write_other_outputs(values, picture, npy, errors);
  }
  return dump_values(values, out, errors);
}
