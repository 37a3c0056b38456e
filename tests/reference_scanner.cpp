/*
 * Reads a table line into its ten values with plain character loops, leaving the conversion of a
 * number's text to strtof. scan_record_line goes through thirteen fields, calling parse_number at
 * the start of each and then moving to the next space, however much was read. The last number
 * found is carried from field to field, but not from line to line.
 */
#include "reference_scanner.hpp"

#include <cstdlib>
#include <string>

namespace reference {

namespace {

bool white(unsigned char c) { return c == 9 || c == 10 || c == 11 || c == 12 || c == 13 || c == 32; }

bool digit(unsigned char c) { return c >= '0' && c <= '9'; }

}  // namespace

float parse_number(std::string_view text, bool& found) {
  std::size_t i = 0;
  while (i < text.size() && white(static_cast<unsigned char>(text[i]))) {
    i = i + 1;
  }
  std::string taken;  // the text of the number, sign included
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    taken.push_back(text[i]);
    i = i + 1;
  }
  std::size_t counted = 0;  // characters after the sign
  int digits = 0;
  auto take = [&](char c) {
    taken.push_back(c);
    counted = counted + 1;
    i = i + 1;
  };
  // Caps the number at 349 characters after its sign, point and exponent included.
  auto room = [&] { return i < text.size() && counted < 349; };
  while (room() && digit(static_cast<unsigned char>(text[i]))) {
    take(text[i]);
    digits = digits + 1;
  }
  if (room() && text[i] == '.') {
    take('.');
    while (room() && digit(static_cast<unsigned char>(text[i]))) {
      take(text[i]);
      digits = digits + 1;
    }
  }
  if (digits > 0 && room() && (text[i] == 'e' || text[i] == 'E')) {
    take(text[i]);
    if (room() && (text[i] == '+' || text[i] == '-')) {
      take(text[i]);
    }
    while (room() && digit(static_cast<unsigned char>(text[i]))) {
      take(text[i]);
    }
  }
  found = digits > 0;
  if (!found) {
    return 0.0F;
  }
  // strtof takes a dangling exponent marker as the end of the number, as the
  // rules do, and sets only the range error for what it cannot represent.
  return std::strtof(taken.c_str(), nullptr);
}

ValueRecord scan_record_line(std::string_view line) {
  ValueRecord results{};
  float working = 1.0F;
  std::size_t cursor = 0;
  for (int step = 1; step <= 13; step = step + 1) {
    if (cursor < line.size() && line[cursor] == ' ') {
      while (cursor < line.size() && line[cursor] == ' ') {
        cursor = cursor + 1;
      }
    }
    bool found = false;
    const float value = parse_number(line.substr(cursor), found);
    // Otherwise the last number stands, index fields included: "1 2 3" gives ten values of 3, an
    // empty line ten of 1.
    if (found) {
      working = value;
    }
    // Only a space ends a field: in "1\t2 3" the 2 is passed over.
    while (cursor < line.size() && line[cursor] != ' ') {
      cursor = cursor + 1;
    }
    if (step >= 4) {
      results[static_cast<std::size_t>(step - 4)] = working;
    }
  }
  return results;
}

}  // namespace reference
