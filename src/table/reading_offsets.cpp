// Places in the reading's text mapped back to the table's bytes where its
// encoding was undone: each line's origin is kept, and a place within a
// line is counted from it by characters.
#include <algorithm>

#include "table/reading_parts.hpp"
#include "text/diagnostics.hpp"

namespace {

// How many bytes of the table a character of the text came from.
std::size_t original_length(Encoding encoding, std::string_view character) {
  if (encoding == Encoding::windows_1252) {
    return 1;
  }
  return character.size() == 4 ? 4 : 2;  // UTF-16: a surrogate pair, or one unit
}

}  // namespace

std::vector<std::uint32_t> line_origins_of(std::string_view text, const std::vector<std::uint32_t>& starts,
                                           Encoding encoding, std::size_t mark_length) {
  std::vector<std::uint32_t> origins;
  origins.reserve(starts.size());
  std::size_t origin = mark_length;
  std::size_t at = 0;
  for (const std::uint32_t start : starts) {
    for (; at < start && at < text.size();) {
      const std::size_t length = character_length(text, at);
      origin += original_length(encoding, std::string_view(text).substr(at, length));
      at += length;
    }
    origins.push_back(static_cast<std::uint32_t>(origin));
  }
  return origins;
}

std::size_t original_offset(const TableReading& reading, std::size_t offset) {
  if (reading.line_origins.empty()) {
    return offset + reading.mark_length;
  }
  const auto line = std::upper_bound(reading.line_starts.begin(), reading.line_starts.end(), offset) - 1;
  const auto index = static_cast<std::size_t>(line - reading.line_starts.begin());
  std::size_t origin = reading.line_origins[index];
  for (std::size_t at = *line; at < offset && at < reading.text.size();) {
    const std::size_t length = character_length(reading.text, at);
    origin += original_length(reading.dialect.encoding, std::string_view(reading.text).substr(at, length));
    at += length;
  }
  return origin;
}
