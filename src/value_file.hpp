// The value file: binary32 values, least significant byte first, with nothing
// else in the file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <system_error>

inline constexpr std::size_t VALUE_SIZE = 4;
inline constexpr std::size_t OUTPUT_BUFFER_SIZE = 64 * 1024;

// The output stream. Values go to a temporary file beside the value file,
// which replaces the value file only once it is complete, so that a failed
// run leaves an earlier value file as it was.
struct ValueFile {
  std::filesystem::path path;
  std::filesystem::path temporary_path;
  std::FILE* file = nullptr;
  std::array<unsigned char, OUTPUT_BUFFER_SIZE> buffer;
  std::size_t used = 0;
  std::error_code error;  // the first failure; nothing is written after it
};

// Creates the temporary file for a value file at `path`.
bool open_value_file(ValueFile& stream, const std::filesystem::path& path);

// Appends the four bytes of `value`'s bit pattern to the stream.
void write_value(ValueFile& stream, float value);

// Writes out, closes and moves the temporary file over the value file.
// On failure the temporary file is removed and `stream.error` tells why.
bool commit_value_file(ValueFile& stream);

// Closes and removes the temporary file, leaving the value file untouched.
void abandon_value_file(ValueFile& stream);
