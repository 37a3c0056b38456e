#include "table/opened_table.hpp"

#include <algorithm>
#include <ostream>
#include <string_view>

#include "host/operands.hpp"
#include "text/diagnostics.hpp"
#include "text/program.hpp"

namespace {

// The largest table read whole, to be read as a person reads it: far more
// than 33,792 record lines of any layout take, and little enough memory.
constexpr std::size_t READING_LIMIT = 24 << 20;
// The reading holds a few words a line and copies of a line's fields: a
// table of millions of short lines, or one endless line, is read as meant
// only up to these, as far more than a table of the grid takes.
constexpr std::size_t READING_LINE_LIMIT = 1 << 20;
constexpr std::size_t READING_LINE_LENGTH_LIMIT = 1 << 20;

}  // namespace

int open_table(const std::filesystem::path& path, OpenedTable& table, std::ostream& errors) {
  if (const auto error = open_operand(path, table.input.file)) {
    return report_failure(CHECK_PROGRAM, errors, operand_name(path), error.message());
  }
  // The table whole, where it is no larger than a table can be read whole.
  std::string& head = table.head;
  for (std::size_t count = 1; count > 0 && head.size() <= READING_LIMIT;) {
    const std::size_t held = head.size();
    head.resize(held + std::min(INPUT_BLOCK_SIZE, READING_LIMIT + 1 - held));
    const auto error = host::read_some(table.input.file, head.data() + held, head.size() - held, count);
    head.resize(held + (error ? 0 : count));
    if (error) {
      close_table(table.input);
      return report_failure(CHECK_PROGRAM, errors, operand_name(path), error.message());
    }
  }
  table.whole = head.size() <= READING_LIMIT;
  if (table.whole) {
    close_table(table.input);
  }
  return 0;
}

ReadablePart readable_part(const OpenedTable& table) {
  const std::string_view head = table.head;
  std::size_t lines = 0;
  for (std::size_t start = 0; start < head.size(); ++lines) {
    const std::size_t end = std::min(head.find('\n', start), head.size());
    if (end - start > READING_LINE_LENGTH_LIMIT) {
      return {start, "has a line of more than " + grouped(READING_LINE_LENGTH_LIMIT) + " bytes"};
    }
    if (lines == READING_LINE_LIMIT) {
      return {start, "has more than " + grouped(READING_LINE_LIMIT) + " lines"};
    }
    if (end == head.size() && !table.whole) {
      return {start, "is larger than " + grouped(READING_LIMIT) + " bytes"};
    }
    start = end + 1;
  }
  return {head.size(), ""};
}
