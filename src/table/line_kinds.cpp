#include "table/line_kinds.hpp"

#include <algorithm>

#include "convert/record_line_scanner.hpp"

bool is_comment_line(std::string_view line) {
  const std::size_t first = line.find_first_not_of(" \t");
  return first != std::string_view::npos && (line[first] == '#' || line[first] == '!' || line[first] == '%');
}

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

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
  constexpr std::string_view SEPARATORS(" \t\n\v\f\r,;\"\0", 11);
  bool any_piece = false;
  for (std::size_t at = line.find_first_not_of(SEPARATORS); at != std::string_view::npos;
       at = line.find_first_not_of(SEPARATORS, at)) {
    const std::size_t end = std::min(line.find_first_of(SEPARATORS, at), line.size());
    if (starts_a_number(line.substr(at, end - at))) {
      return false;
    }
    any_piece = true;
    at = end;
  }
  return any_piece;
}

std::size_t pieces_starting_a_number(std::string_view line) {
  constexpr std::string_view SEPARATORS(" \t\n\v\f\r,;\"\0", 11);
  std::size_t count = 0;
  for (std::size_t at = line.find_first_not_of(SEPARATORS); at != std::string_view::npos;
       at = line.find_first_not_of(SEPARATORS, at)) {
    const std::size_t end = std::min(line.find_first_of(SEPARATORS, at), line.size());
    count += starts_a_number(line.substr(at, end - at)) ? 1 : 0;
    at = end;
  }
  return count;
}

bool is_text_among_fields(std::string_view line, std::size_t numbers, std::size_t fields) {
  return numbers * 2 < fields && pieces_starting_a_number(line) * 2 < FIELD_COUNT;
}
