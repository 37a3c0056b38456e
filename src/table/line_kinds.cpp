#include "table/line_kinds.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "convert/record_line_scanner.hpp"

bool is_comment_line(std::string_view line) {
  const std::size_t first = line.find_first_not_of(" \t");
  return first != std::string_view::npos && (line[first] == '#' || line[first] == '!' || line[first] == '%');
}

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// What parts the pieces of a line, by a table of the bytes: a line is
// looked at byte by byte, and a search of the set for each costs more.
constexpr std::array<bool, 256> SEPARATOR_BYTES = [] {
  std::array<bool, 256> bytes{};
  for (const char c : std::string_view(" \t\n\v\f\r,;\"\0", 11)) {
    bytes[static_cast<unsigned char>(c)] = true;
  }
  return bytes;
}();

bool is_separator(char c) { return SEPARATOR_BYTES[static_cast<unsigned char>(c)]; }

// Calls `piece` with each piece of the line between separators, until it
// returns false.
template <typename Piece>
void for_each_piece(std::string_view line, Piece piece) {
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && is_separator(line[at])) {
      ++at;
    }
    std::size_t end = at;
    while (end < line.size() && !is_separator(line[end])) {
      ++end;
    }
    if (end > at && !piece(line.substr(at, end - at))) {
      return;
    }
    at = end;
  }
}

bool starts_a_number(std::string_view piece) {
  if (!piece.empty() && (piece[0] == '+' || piece[0] == '-')) {
    piece.remove_prefix(1);
  }
  if (!piece.empty() && piece[0] == '.') {
    piece.remove_prefix(1);
  }
  return !piece.empty() && is_digit(piece[0]);
}

}  // namespace

bool is_header_line(std::string_view line) {
  bool any_piece = false;
  bool number = false;
  for_each_piece(line, [&](std::string_view piece) {
    number = starts_a_number(piece);
    any_piece = true;
    return !number;
  });
  return any_piece && !number;
}

std::size_t pieces_starting_a_number(std::string_view line) {
  std::size_t count = 0;
  for_each_piece(line, [&](std::string_view piece) {
    count += starts_a_number(piece) ? 1 : 0;
    return true;
  });
  return count;
}
bool is_text_among_fields(std::string_view line, std::size_t numbers, std::size_t fields) {
  return numbers * 2 < fields && pieces_starting_a_number(line) * 2 < FIELD_COUNT;
}
