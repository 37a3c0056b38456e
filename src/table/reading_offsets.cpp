// Places in the reading's text mapped back to the table's bytes where its
// encoding was undone: each line's origin is kept, and a place within a
// line is counted from it by characters, in the encoding of the stretch
// the line is in.
#include <algorithm>

#include "table/reading_parts.hpp"
#include "text/diagnostics.hpp"

namespace {

// How many bytes of the table a character of the text came from.
std::size_t original_length(Encoding encoding, std::string_view character) {
  switch (encoding) {
    case Encoding::windows_1252:
      return 1;
    case Encoding::utf16_little_endian:
    case Encoding::utf16_big_endian:
      return character.size() == 4 ? 4 : 2;  // a surrogate pair, or one unit
    default:
      return character.size();
  }
}

// The stretch that the text's byte `offset` is in.
const EncodedStretch& stretch_at(const std::vector<EncodedStretch>& stretches, std::size_t offset) {
  return *(
      std::upper_bound(stretches.begin() + 1, stretches.end(), offset,
                       [](std::size_t at, const EncodedStretch& stretch) { return at < stretch.start; }) -
      1);
}

}  // namespace

std::vector<std::uint32_t> line_origins_of(std::string_view text, const std::vector<std::uint32_t>& starts,
                                           const std::vector<EncodedStretch>& stretches) {
  std::vector<std::uint32_t> origins;
  origins.reserve(starts.size());
  auto next_stretch = stretches.begin() + 1;
  Encoding encoding = stretches.front().encoding;
  std::size_t origin = stretches.front().origin;
  std::size_t at = 0;
  for (const std::uint32_t start : starts) {
    for (; at < start && at < text.size();) {
      const std::size_t length = character_length(text, at);
      origin += original_length(encoding, text.substr(at, length));
      at += length;
    }
    // A stretch starts at a line's start, after a mark left out of the text.
    if (next_stretch != stretches.end() && at == next_stretch->start) {
      encoding = next_stretch->encoding;
      origin = next_stretch->origin;
      ++next_stretch;
    }
    origins.push_back(static_cast<std::uint32_t>(origin));
  }
  return origins;
}

std::vector<EncodingChange> encoding_changes(const std::vector<EncodedStretch>& stretches,
                                             const std::vector<std::uint32_t>& line_starts) {
  std::vector<EncodingChange> changes;
  const auto plain = [](Encoding encoding) {
    return encoding == Encoding::utf8_with_mark ? Encoding::utf8 : encoding;
  };
  for (std::size_t k = 1; k < stretches.size(); ++k) {
    if (plain(stretches[k].encoding) == plain(stretches[k - 1].encoding)) {
      continue;  // a stretch after a mark left out, in the same encoding
    }
    const auto line = std::upper_bound(line_starts.begin(), line_starts.end(), stretches[k].start) - 1;
    changes.push_back({static_cast<std::uint32_t>(line - line_starts.begin() + 1), stretches[k].encoding});
  }
  return changes;
}

std::size_t original_offset(const TableReading& reading, std::size_t offset) {
  if (reading.line_origins.empty()) {
    return offset + reading.mark_length;
  }
  const auto line = std::upper_bound(reading.line_starts.begin(), reading.line_starts.end(), offset) - 1;
  const auto index = static_cast<std::size_t>(line - reading.line_starts.begin());
  const Encoding encoding = stretch_at(reading.stretches, *line).encoding;
  std::size_t origin = reading.line_origins[index];
  for (std::size_t at = *line; at < offset && at < reading.text.size();) {
    const std::size_t length = character_length(reading.text, at);
    origin += original_length(encoding, std::string_view(reading.text).substr(at, length));
    at += length;
  }
  return origin;
}
