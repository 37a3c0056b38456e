#include "conversion.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <iostream>
#include <string_view>
#include <system_error>

#include "host_file.hpp"
#include "record_line_scanner.hpp"
#include "value_file.hpp"

namespace {

constexpr std::size_t INPUT_BLOCK_SIZE = 64 * 1024;
constexpr char LINE_FEED = '\n';
constexpr char CARRIAGE_RETURN = '\r';
constexpr char CONTROL_Z = 26;

// The input as the text rules deliver it, one block at a time.
struct TextInput {
  host::File file;
  std::array<char, INPUT_BLOCK_SIZE> block;
  std::size_t next = 0;  // first character of the block not yet taken
  std::size_t end = 0;   // end of the characters delivered from the block
  // A carriage return last in a block waits for the next byte to decide
  // whether it is part of a line end.
  bool carriage_return_held = false;
  bool ended = false;  // no further character will be delivered
  std::error_code error;
};

// The text rules, applied in place to the raw bytes at the start of the
// block: the first control-Z ends the input, and a carriage return directly
// before a line feed is dropped. Returns how many characters remain.
std::size_t apply_text_rules(TextInput& input, std::size_t raw_length) {
  char* bytes = input.block.data();
  if (const auto* control_z = static_cast<const char*>(std::memchr(bytes, CONTROL_Z, raw_length))) {
    raw_length = static_cast<std::size_t>(control_z - bytes);
    input.ended = true;
  }
  const auto* first_return = static_cast<const char*>(std::memchr(bytes, CARRIAGE_RETURN, raw_length));
  if (first_return == nullptr) {
    return raw_length;
  }
  // Move each run of characters after a carriage return up over the
  // carriage returns dropped before it.
  std::size_t delivered = static_cast<std::size_t>(first_return - bytes);
  std::size_t at = delivered;  // always at a carriage return
  while (at < raw_length) {
    if (at + 1 == raw_length && !input.ended) {
      input.carriage_return_held = true;  // the next block decides
      break;
    }
    if (at + 1 == raw_length || bytes[at + 1] != LINE_FEED) {
      bytes[delivered++] = CARRIAGE_RETURN;
    }
    const std::size_t run_start = at + 1;
    const auto* next_return =
        static_cast<const char*>(std::memchr(bytes + run_start, CARRIAGE_RETURN, raw_length - run_start));
    at = next_return != nullptr ? static_cast<std::size_t>(next_return - bytes) : raw_length;
    std::memmove(bytes + delivered, bytes + run_start, at - run_start);
    delivered += at - run_start;
  }
  return delivered;
}

// Makes at least one character available; false at the end of the input.
bool fill_block(TextInput& input) {
  while (input.next == input.end) {
    if (input.ended) {
      return false;
    }
    std::size_t start = 0;
    if (input.carriage_return_held) {
      input.block[start++] = CARRIAGE_RETURN;
      input.carriage_return_held = false;
    }
    // Whatever one read returns is taken at once: a pipe whose writer pauses
    // must not hold the run once it has what it needs.
    std::size_t got = 0;
    input.error = host::read_some(input.file, input.block.data() + start, input.block.size() - start, got);
    input.next = 0;
    if (got == 0) {  // the end of the input, or a read that failed
      input.ended = true;
      input.end = start;  // a carriage return last in the file is delivered as it is
    } else {
      input.end = apply_text_rules(input, start + got);
    }
  }
  return true;
}

// One line read: characters up to and including a line feed, at most
// LINE_BUFFER_SIZE - 1 of them, then a zero byte. Returns how many characters
// were stored; when none were, the buffer keeps what it held.
std::size_t read_line(TextInput& input, std::array<char, LINE_BUFFER_SIZE>& buffer) {
  std::size_t length = 0;
  while (length < LINE_BUFFER_SIZE - 1 && fill_block(input)) {
    const char* available = input.block.data() + input.next;
    const std::size_t count = std::min(input.end - input.next, LINE_BUFFER_SIZE - 1 - length);
    const auto* line_feed = static_cast<const char*>(std::memchr(available, LINE_FEED, count));
    const std::size_t taken =
        line_feed != nullptr ? static_cast<std::size_t>(line_feed - available) + 1 : count;
    std::memcpy(buffer.data() + length, available, taken);
    length += taken;
    input.next += taken;
    if (line_feed != nullptr) {
      break;
    }
  }
  if (length > 0) {
    buffer[length] = '\0';
  }
  return length;
}

void drop_characters(TextInput& input, int count) {
  for (int i = 0; i < count && fill_block(input); ++i) {
    ++input.next;
  }
}

// A record line is the buffer's text up to its first zero byte.
std::string_view record_line(const std::array<char, LINE_BUFFER_SIZE>& buffer, std::size_t length) {
  const std::string_view stored(buffer.data(), length);
  return stored.substr(0, stored.find('\0'));
}

int report_failure(std::ostream& errors, const std::filesystem::path& path, std::string_view reason) {
  errors << PROGRAM_NAME << ": " << path.string() << ": " << reason << '\n';
  return 1;
}

void write_record(ValueFile& output, const ValueRecord& values) {
  for (const float value : values) {
    write_value(output, value);
  }
}

// The counted loop. Returns false when the input held no character at all.
bool convert_records(TextInput& input, ValueFile& output) {
  std::array<char, LINE_BUFFER_SIZE> buffer{};
  ValueRecord values{};
  bool first_read = true;
  for (int outer = 0; outer < OUTER_COUNT; ++outer) {
    for (int middle = 0; middle < MIDDLE_COUNT; ++middle) {
      for (int inner = 0; inner < INNER_COUNT; ++inner) {
        const std::size_t length = read_line(input, buffer);
        // A read that stores nothing leaves the buffer, and so the record
        // scanned from it, as it was.
        if (length > 0) {
          values = scan_record_line(record_line(buffer, length));
        } else if (first_read) {
          return false;
        }
        first_read = false;
        write_record(output, values);
        drop_characters(input, DISCARD_COUNT);
      }
    }
  }
  return true;
}

}  // namespace

int convert_table(const std::filesystem::path& input_path, const std::filesystem::path& output_path,
                  std::ostream& errors) {
  TextInput input;
  // Read as bytes: the text rules above are the only translation the input gets.
  if (const auto error = host::open_for_reading(input_path, input.file)) {
    return report_failure(errors, input_path, error.message());
  }

  ValueFile output;
  if (!open_value_file(output, output_path)) {
    host::release(input.file);
    return report_failure(errors, output_path, output.error.message());
  }

  const bool has_text = convert_records(input, output);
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
  host::release(input.file);
  return status;
}

int run_conversion() { return convert_table(INPUT_PATH, OUTPUT_PATH, std::cerr); }
