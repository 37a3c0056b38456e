// The table's layout, which every pass reads by: where its lines start,
// whatever their line ends, and where the fields of a fixed-width table end.
#include <algorithm>
#include <cstring>

#include "table/reading_parts.hpp"

std::vector<std::uint32_t> line_starts_of(std::string_view text, ReadingCounts& counts) {
  // As many as there are line ends, counted first: a vector grown by
  // doubling would hold up to twice that for a moment, and a file of
  // millions of lone carriage returns is millions of lines.
  std::size_t line_ends = 0;
  for (const char c : text) {
    line_ends += c == '\n' ? 1 : 0;  // a sum the compiler vectorises
  }
  for (std::size_t at = text.find('\r'); at != std::string_view::npos; at = text.find('\r', at + 1)) {
    line_ends += at + 1 == text.size() || text[at + 1] != '\n' ? 1 : 0;
  }
  std::vector<std::uint32_t> starts{0};
  starts.reserve(line_ends + 2);
  // The next line feed is looked for once, however many lone carriage
  // returns stand before it.
  std::size_t line_feed = 0;
  for (std::size_t at = 0; at < text.size();) {
    if (line_feed < at || at == 0) {
      const auto* found = static_cast<const char*>(std::memchr(text.data() + at, '\n', text.size() - at));
      line_feed = found == nullptr ? text.size() : static_cast<std::size_t>(found - text.data());
    }
    const auto* carriage_return =
        static_cast<const char*>(std::memchr(text.data() + at, '\r', line_feed - at));
    if (carriage_return != nullptr) {
      const auto cr = static_cast<std::size_t>(carriage_return - text.data());
      const bool crlf = cr + 1 == line_feed && line_feed < text.size();
      ++(crlf ? counts.line_ends_crlf : counts.line_ends_cr);
      at = cr + (crlf ? 2 : 1);
    } else {
      at = std::min(line_feed + 1, text.size());
    }
    starts.push_back(static_cast<std::uint32_t>(at));
  }
  return starts;
}

std::vector<std::uint32_t> fixed_widths(std::string_view text, const std::vector<std::uint32_t>& starts,
                                        std::size_t lines) {
  constexpr std::size_t WIDEST = 4096;
  std::vector<std::uint32_t> ends_at(WIDEST + 1, 0);
  std::uint32_t lines_with_fields = 0;
  for (std::size_t line = 0; line < lines; ++line) {
    const std::string_view content =
        text.substr(starts[line], std::min<std::size_t>(starts[line + 1] - starts[line], WIDEST));
    bool any = false;
    for (std::size_t at = 0; at < content.size();) {
      const std::size_t start = content.find_first_not_of(" \r\n", at);
      if (start == std::string_view::npos) {
        break;
      }
      at = std::min(content.find_first_of(" \r\n", start), content.size());
      for (std::size_t k = start + 1; k < at; ++k) {
        const bool sign = content[k] == '-' || content[k] == '+';
        ends_at[k] += sign && content[k - 1] >= '0' && content[k - 1] <= '9' ? 1 : 0;
      }
      ++ends_at[at];
      any = true;
    }
    lines_with_fields += any ? 1 : 0;
  }
  std::vector<std::uint32_t> ends;
  for (std::uint32_t column = 0; column <= WIDEST; ++column) {
    if (ends_at[column] * 2 > lines_with_fields) {
      ends.push_back(column);
    }
  }
  if (lines_with_fields < 2 || ends.size() < FIELD_COUNT) {
    return {};
  }
  return ends;
}

std::string_view reading_line(const TableReading& reading, std::uint32_t line) {
  return line_without_end(reading.text, reading.line_starts, line);
}
