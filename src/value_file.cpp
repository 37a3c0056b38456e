#include "value_file.hpp"

#include <bit>
#include <cerrno>
#include <cstdint>
#include <random>
#include <string>

namespace {

constexpr int TEMPORARY_NAME_ATTEMPTS = 100;

std::error_code last_system_error() { return {errno, std::generic_category()}; }

std::filesystem::path temporary_path_for(const std::filesystem::path& path, std::random_device& random) {
  constexpr char HEX_DIGITS[] = "0123456789abcdef";
  std::string suffix = ".tmp-";
  for (std::uint32_t bits = random(), k = 0; k < 8; ++k, bits >>= 4) {
    suffix += HEX_DIGITS[bits & 0xF];
  }
  std::filesystem::path temporary = path;
  temporary += suffix;
  return temporary;
}

void flush_buffer(ValueFile& stream) {
  if (!stream.error && stream.used > 0 &&
      std::fwrite(stream.buffer.data(), 1, stream.used, stream.file) != stream.used) {
    stream.error = last_system_error();
  }
  stream.used = 0;
}

}  // namespace

bool open_value_file(ValueFile& stream, const std::filesystem::path& path) {
  stream.path = path;
  std::random_device random;
  for (int attempt = 0; attempt < TEMPORARY_NAME_ATTEMPTS; ++attempt) {
    stream.temporary_path = temporary_path_for(path, random);
    // Exclusive creation: never write through a file or link that is already
    // there. A newly created file gets the usual permissions, not 0600.
    stream.file = std::fopen(stream.temporary_path.string().c_str(), "wbx");
    if (stream.file != nullptr) {
      std::setvbuf(stream.file, nullptr, _IONBF, 0);  // the stream has its own buffer
      return true;
    }
    if (errno != EEXIST) {
      break;
    }
  }
  stream.error = last_system_error();
  return false;
}

void write_value(ValueFile& stream, float value) {
  static_assert(OUTPUT_BUFFER_SIZE % VALUE_SIZE == 0, "a value never straddles two buffer fills");
  if (stream.used == stream.buffer.size()) {
    flush_buffer(stream);
  }
  const auto bits = std::bit_cast<std::uint32_t>(value);
  unsigned char* bytes = stream.buffer.data() + stream.used;
  bytes[0] = static_cast<unsigned char>(bits);
  bytes[1] = static_cast<unsigned char>(bits >> 8);
  bytes[2] = static_cast<unsigned char>(bits >> 16);
  bytes[3] = static_cast<unsigned char>(bits >> 24);
  stream.used += VALUE_SIZE;
}

bool commit_value_file(ValueFile& stream) {
  flush_buffer(stream);
  const bool closed = std::fclose(stream.file) == 0;
  stream.file = nullptr;
  if (!stream.error && !closed) {
    stream.error = last_system_error();
  }
  if (!stream.error) {
    std::filesystem::rename(stream.temporary_path, stream.path, stream.error);
  }
  if (stream.error) {
    abandon_value_file(stream);
    return false;
  }
  return true;
}

void abandon_value_file(ValueFile& stream) {
  if (stream.file != nullptr) {
    std::fclose(stream.file);
    stream.file = nullptr;
  }
  std::error_code ignored;
  std::filesystem::remove(stream.temporary_path, ignored);
}
