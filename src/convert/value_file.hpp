// The value file: binary32 values, least significant byte first, with nothing
// else in the file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

#include "convert/record_line_scanner.hpp"
#include "convert/table_input.hpp"
#include "host/bit_cast.hpp"
#include "host/host_file.hpp"

inline constexpr std::size_t VALUE_SIZE = 4;
inline constexpr std::size_t RECORD_SIZE = VALUE_FIELD_COUNT * VALUE_SIZE;
inline constexpr std::size_t VALUE_FILE_SIZE = RECORD_COUNT * RECORD_SIZE;
inline constexpr std::size_t OUTPUT_BUFFER_SIZE = 64 * 1024;

// The output stream. Values are staged in a temporary file and reach the
// value file only once they are complete, so that a failed run leaves an
// earlier value file as it was. As a rule the temporary file sits beside the
// value file and replaces it in one step; where that is impossible (no new
// file may be created in its directory, or the value file has further hard
// links) it sits in the system's temporary directory and the complete values
// are copied into the value file in place.
struct ValueFile {
  std::filesystem::path path;                 // as the caller names it, for messages
  std::filesystem::path target;               // the file that receives the values, links resolved
  std::optional<host::FileIdentity> earlier;  // the file that was there
  std::optional<host::FileIdentity> access;   // whose mode, owner and group the new file takes
  host::File target_file;                     // open only while the values are to be copied in place
  bool in_place = false;
  std::filesystem::path temporary_path;
  host::File temporary;
  std::array<char, OUTPUT_BUFFER_SIZE> buffer;
  std::size_t used = 0;
  std::uint64_t size = 0;  // bytes handed to the temporary file
  bool streamed = false;   // the values go straight to a stream, such as standard output
  std::error_code error;   // the first failure; nothing is written after it
};

// Reaches the value file at `path` (following a symbolic link as any program
// that opens it would) and creates the temporary file for it.
bool open_value_file(ValueFile& stream, const std::filesystem::path& path);

// Creates a file to take the name `path` with the mode, owner and group of
// the file at `original`, which it is to be a copy of. Whatever `path` names
// now, a symbolic or a hard link included, is replaced as a name, never
// followed or written through: GNU tools' backups behave alike.
bool open_backup_file(ValueFile& stream, const std::filesystem::path& path,
                      const std::filesystem::path& original);

// Sends the values straight to `output` as they come, with nothing to
// replace: for a pipe or standard output.
void open_value_stream(ValueFile& stream, host::File output);

// The value whose four bytes, least significant first, start at `bytes`.
inline float read_value(const char* bytes) {
  std::uint32_t bits = 0;
  for (std::size_t k = 0; k < VALUE_SIZE; ++k) {
    bits |= std::uint32_t{static_cast<unsigned char>(bytes[k])} << (8 * k);
  }
  return host::bit_cast<float>(bits);
}

// Hands the buffered values to the temporary file.
void flush_value_buffer(ValueFile& stream);

// Stores the four bytes of each value's bit pattern, least significant
// first, at `bytes`: RECORD_SIZE bytes.
inline void store_record(const ValueRecord& record, char* bytes) {
  for (const float value : record) {
    const auto bits = host::bit_cast<std::uint32_t>(value);
    bytes[0] = static_cast<char>(bits);
    bytes[1] = static_cast<char>(bits >> 8);
    bytes[2] = static_cast<char>(bits >> 16);
    bytes[3] = static_cast<char>(bits >> 24);
    bytes += VALUE_SIZE;
  }
}

// Appends the record's bytes to the stream. Inline: it runs for every
// record of the run. The buffer is handed on when a whole record no longer
// fits, so that the record's bytes are stored in one go.
inline void write_record(ValueFile& stream, const ValueRecord& record) {
  if (stream.buffer.size() - stream.used < RECORD_SIZE) {
    flush_value_buffer(stream);
  }
  store_record(record, stream.buffer.data() + stream.used);
  stream.used += RECORD_SIZE;
}

// Appends bytes as they are: the table fixer replaces a table by the same
// means as the converter replaces its value file.
void write_bytes(ValueFile& stream, std::string_view bytes);

// Makes the values durable and lets them take the value file's place. On
// failure the temporary file is removed and `stream.error` tells why.
bool commit_value_file(ValueFile& stream);

// Closes and removes the temporary file, leaving the value file untouched.
void abandon_value_file(ValueFile& stream);
