/*
 * Turns one value file into a text table, or into a picture and a numpy file. Both entry points
 * first load the whole file through read_value_file, which insists on the exact size, so the code
 * after it can index records by plain offsets. The table is built a line at a time in a fixed
 * buffer, while the other outputs are made whole in memory and then written.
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

#include "convert/grid.hpp"
#include "convert/value_file.hpp"
#include "convert/value_text.hpp"
#include "dump/npy_file.hpp"
#include "dump/output_file.hpp"
#include "dump/png_image.hpp"
#include "dump/value_picture.hpp"
#include "host/operands.hpp"
#include "text/diagnostics.hpp"
#include "text/program.hpp"

namespace {

constexpr int NOT_A_NUMBER_REPORTS = 10;

int report_failure(std::ostream& errors, const std::filesystem::path& path, std::string_view reason) {
  return report_failure(DUMP_PROGRAM, errors, operand_name(path), reason);
}

// A grid index right-aligned in three columns, as the example table has it.
char* write_index(int index, char* at) {
  // Index 7 becomes two spaces and "7", 32 one space and "32"; an index of three or more digits
  // gets no padding and is never cut.
  char digits[16];
  const char* digits_end = std::to_chars(digits, digits + sizeof digits, index).ptr;
  for (auto width = digits_end - digits; width < 3; ++width) {
    *at++ = ' ';
  }
  return std::copy(static_cast<const char*>(digits), digits_end, at);
}

// Reads the whole value file; returns 0, or reports why not and returns 2.
int read_value_file(const std::filesystem::path& path, std::string& bytes, std::ostream& errors) {
  // One byte more than a value file is asked for, to tell a longer file.
  if (const auto error = read_operand(path, VALUE_FILE_SIZE + 1, bytes)) {
    return report_failure(errors, path, error.message());
  }
  // Reading stops one byte past the limit, so a longer file's true size is unknown here and the
  // message can only say "more than".
  if (bytes.size() > VALUE_FILE_SIZE) {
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

}  // namespace

int write_picture_and_npy(const std::filesystem::path& path, const std::optional<std::string>& picture,
                          const std::optional<std::string>& npy, std::ostream& errors) {
  std::string bytes;
  if (const int status = read_value_file(path, bytes, errors)) {
    return status;
  }
  // Keeps the worst status of the outputs, so a failed numpy file does not stop the picture from
  // being tried.
  int status = 0;
  // Must come before the picture, which empties `bytes` once it is drawn.
  if (npy) {
    status = std::max(status, write_output_file(DUMP_PROGRAM, operand_path(*npy), npy_file(bytes), errors));
  }
  if (picture) {
    const RgbImage image =
        draw_values(bytes, operand_name(path) + ", " + grouped(bytes.size()) + " bytes", {});
    bytes = std::string();  // the encoder's own copies take the room
    const std::string png = encode_png(image);
    // An empty string is the encoder's only sign of failure, so nothing is written then.
    status =
        std::max(status, png.empty() ? report_failure(errors, path, "not enough memory for the picture")
                                     : write_output_file(DUMP_PROGRAM, operand_path(*picture), png, errors));
  }
  return status;
}

int dump_values(const std::filesystem::path& path, std::ostream& table, std::ostream& errors) {
  std::string bytes;
  if (const int status = read_value_file(path, bytes, errors)) {
    return status;
  }
  long not_a_number = 0;
  // Ten values of at most 15 characters, the indices and the separators.
  char line[256];
  // A line needs at most 1 + 3 * 4 + 10 * 16 + 1 = 174 characters while indices stay within three
  // digits.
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
      // The count rises only for a NaN and keeps rising past the limit, so the rest can be summed
      // up after the loop.
      if (std::isnan(value) && ++not_a_number <= NOT_A_NUMBER_REPORTS) {
        report_failure(errors, path,
                       record_name(record) + " value " + std::to_string(j + 1) +
                           " is not a number; no table can hold it");
      }
      *at++ = ' ';
      at = write_value_text(value, at, line_end);
    }
    *at++ = '\n';
    table.write(line, at - line);
    // Checked after each record, so a failed output ends the dump early.
    if (const auto error = output_error(table)) {
      return write_error(DUMP_PROGRAM, errors, error);
    }
  }
  // With 13 NaNs, ten are reported singly and this line counts the other 3.
  if (not_a_number > NOT_A_NUMBER_REPORTS) {
    report_failure(errors, path,
                   counted(not_a_number - NOT_A_NUMBER_REPORTS, "more value is not a number",
                           "more values are not numbers"));
  }
  return finish_output(DUMP_PROGRAM, table, errors, not_a_number > 0 ? 1 : 0);
}
