// The table as the run reads it: the text rules, the counted line reads and
// the characters dropped after each. The converter and the checker read a
// table by this code alone.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "convert/grid.hpp"
#include "host/host_file.hpp"

inline constexpr std::size_t LINE_BUFFER_SIZE = 1024;
inline constexpr int DISCARD_COUNT = 2;

inline constexpr std::size_t INPUT_BLOCK_SIZE = 64 * 1024;

using LineBuffer = std::array<char, LINE_BUFFER_SIZE>;

// The input as the text rules deliver it, one block at a time.
struct TableInput {
  host::File file;
  std::array<char, INPUT_BLOCK_SIZE> block;
  std::size_t next = 0;  // first character of the block not yet taken
  std::size_t end = 0;   // end of the characters delivered from the block
  // A carriage return last in a block waits for the next byte to decide
  // whether it is part of a line end.
  bool carriage_return_held = false;
  bool ended = false;  // no further character will be delivered
  bool ended_at_control_z = false;
  std::size_t raw_after_control_z = 0;  // bytes after it in the same block
  std::error_code error;
  // A table already in memory, read in place of a file in the same blocks:
  // a fixed table is proven by the run's own reads and checked before it is
  // written anywhere.
  bool in_memory = false;
  // The input's bytes held in memory: all of it when `in_memory`, else those
  // read ahead of the run, which come before the rest of the file.
  std::string_view unread_bytes;
};

// Makes `input` read `table`, held in memory, in place of a file.
inline void read_from_memory(TableInput& input, std::string_view table) {
  input.in_memory = true;
  input.unread_bytes = table;
}

// The input's next raw bytes, at most `capacity`, from its file or from
// memory; `count` is 0 only at the end of the input.
std::error_code read_raw(TableInput& input, char* buffer, std::size_t capacity, std::size_t& count);

// A table is opened by open_operand (a file, or standard input), as bytes:
// the text rules are the only translation the input gets.
void close_table(TableInput& input);

// One line read: characters up to and including a line feed, at most
// LINE_BUFFER_SIZE - 1 of them, then a zero byte. Returns how many characters
// were stored; when none were, the buffer keeps what it held.
std::size_t read_line(TableInput& input, LineBuffer& buffer);

std::size_t drop_characters_across_blocks(TableInput& input, int count, char* dropped);

// Takes the next `count` characters, whatever they are, into `dropped`;
// returns how many there were. Inline for the common case, where they are
// in the block at hand: it runs after every line read.
inline std::size_t drop_characters(TableInput& input, int count, char* dropped) {
  const auto wanted = static_cast<std::size_t>(count);
  if (input.end - input.next < wanted) {
    return drop_characters_across_blocks(input, count, dropped);
  }
  for (std::size_t k = 0; k < wanted; ++k) {
    dropped[k] = input.block[input.next + k];
  }
  input.next += wanted;
  return wanted;
}

// Whether the input delivers any further character.
bool has_more_characters(TableInput& input);

// The characters read ahead and not yet taken, without reading further: a
// run that looks past its last read must not wait for a pipe's writer.
inline std::string_view read_ahead(const TableInput& input) {
  return std::string_view(input.block.data() + input.next, input.end - input.next);
}

// A record line is the buffer's text up to its first zero byte.
inline std::string_view record_line(std::string_view stored) { return stored.substr(0, stored.find('\0')); }

// A reader with `take_whole_line(text)` is first offered the characters a
// read could store, where they lie in the block; when it takes a whole line
// from their start it returns the line's length, and the read is done
// without a copy into the line buffer.
template <class Reader>
bool line_taken_where_it_lies(TableInput& input, Reader& reader) {
  if constexpr (requires { reader.take_whole_line(std::string_view()); }) {
    const std::string_view readable(input.block.data() + input.next,
                                    std::min(input.end - input.next, LINE_BUFFER_SIZE - 1));
    if (const std::size_t taken = reader.take_whole_line(readable)) {
      input.next += taken;
      return true;
    }
  }
  return false;
}

// The run's counted line reads: RECORD_COUNT reads, each followed by
// DISCARD_COUNT dropped characters. After each read, `reader.line_read(stored)`
// gets the characters the read stored (empty when it found the end of the
// input, and the buffer keeps its record line), unless the reader took the
// line where it lies; then `reader.characters_dropped(dropped)` gets the
// characters dropped after it. A reader with `has_learnt_enough()` ends the
// reads where it says so. Returns false, having read nothing else, when the
// input holds no character.
template <class Reader>
bool read_record_lines(TableInput& input, Reader& reader) {
  LineBuffer buffer{};
  for (int read = 0; read < RECORD_COUNT; ++read) {
    // A reader that has learnt all it asks of the table ends the reads.
    if constexpr (requires { reader.has_learnt_enough(); }) {
      if (read > 0 && reader.has_learnt_enough()) {
        break;
      }
    }
    if (!line_taken_where_it_lies(input, reader)) {
      const std::size_t length = read_line(input, buffer);
      if (length == 0 && read == 0) {
        return false;
      }
      reader.line_read(std::string_view(buffer.data(), length));
    }
    char dropped[DISCARD_COUNT];
    reader.characters_dropped(std::string_view(dropped, drop_characters(input, DISCARD_COUNT, dropped)));
  }
  return true;
}
