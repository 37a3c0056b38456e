#include "convert/table_input.hpp"

#include <algorithm>
#include <cstring>

namespace {

constexpr char LINE_FEED = '\n';
constexpr char CARRIAGE_RETURN = '\r';
constexpr char CONTROL_Z = 26;

// The text rules, applied in place to the raw bytes at the start of the
// block: the first control-Z ends the input, and a carriage return directly
// before a line feed is dropped. Returns how many characters remain.
std::size_t apply_text_rules(TableInput& input, std::size_t raw_length) {
  char* bytes = input.block.data();
  if (const auto* control_z = static_cast<const char*>(std::memchr(bytes, CONTROL_Z, raw_length))) {
    input.raw_after_control_z = raw_length - static_cast<std::size_t>(control_z - bytes) - 1;
    raw_length = static_cast<std::size_t>(control_z - bytes);
    input.ended = true;
    input.ended_at_control_z = true;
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
bool fill_block(TableInput& input) {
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
    input.error = read_raw(input, input.block.data() + start, input.block.size() - start, got);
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

}  // namespace

std::size_t read_line(TableInput& input, std::array<char, LINE_BUFFER_SIZE>& buffer) {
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

std::error_code read_raw(TableInput& input, char* buffer, std::size_t capacity, std::size_t& count) {
  if (!input.in_memory && input.unread_bytes.empty()) {
    return host::read_some(input.file, buffer, capacity, count);
  }
  count = std::min(capacity, input.unread_bytes.size());
  std::memcpy(buffer, input.unread_bytes.data(), count);
  input.unread_bytes.remove_prefix(count);
  return {};
}

void close_table(TableInput& input) { host::release(input.file); }

std::size_t drop_characters_across_blocks(TableInput& input, int count, char* dropped) {
  int taken = 0;
  for (; taken < count && fill_block(input); ++taken) {
    dropped[taken] = input.block[input.next++];
  }
  return static_cast<std::size_t>(taken);
}

bool has_more_characters(TableInput& input) { return fill_block(input); }
