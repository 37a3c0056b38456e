/*
 * Turns a table's bytes into the bytes of its value records. The bytes are filtered first, then
 * cut into counted reads that share one buffer, and each filling of the buffer is scanned as
 * thirteen fields, of which the last ten are kept. Two things carry over: the last number found
 * stands in for later fields without one, and the last line read stands in for reads past the end
 * of the input. So the output has the same length for every table.
 */
#include "reference_scanner.hpp"

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace reference {

namespace {

bool white(unsigned char c) { return c == 9 || c == 10 || c == 11 || c == 12 || c == 13 || c == 32; }

bool digit(unsigned char c) { return c >= '0' && c <= '9'; }

}  // namespace

float parse_number(std::string_view text, bool& found, std::size_t& number_start, std::size_t& number_end) {
  std::size_t i = 0;
  while (i < text.size() && white(static_cast<unsigned char>(text[i]))) {
    i = i + 1;
  }
  number_start = i;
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
  // The cap covers digits, point and exponent but not the sign. It is asked again before each
  // character, so a longer number is cut there and the rest is left unread.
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
  // An exponent needs a digit before it: "e5" is no number, while "1e" takes the marker into the
  // number's text and still gives 1.
  if (digits > 0 && room() && (text[i] == 'e' || text[i] == 'E')) {
    take(text[i]);
    if (room() && (text[i] == '+' || text[i] == '-')) {
      take(text[i]);
    }
    while (room() && digit(static_cast<unsigned char>(text[i]))) {
      take(text[i]);
    }
  }
  number_end = i;
  // A lone sign or point has no digit and is not found, though number_end has moved past it.
  found = digits > 0;
  if (!found) {
    return 0.0F;
  }
  // strtof takes a dangling exponent marker as the end of the number, as the
  // rules do, and sets only the range error for what it cannot represent.
  return std::strtof(taken.c_str(), nullptr);
}

float parse_number(std::string_view text, bool& found) {
  std::size_t start = 0;
  std::size_t end = 0;
  return parse_number(text, found, start, end);
}

ValueRecord scan_record_line(std::string_view text, RecordLineReport* report) {
  std::string_view line = text;
  for (std::size_t k = 0; k < text.size(); k = k + 1) {
    if (text[k] == '\0') {
      line = text.substr(0, k);
      break;
    }
  }
  ValueRecord results{};
  // Carried from step to step, the three leading fields included: "1 2 3 x 5" gives 3, then 5 nine
  // times, and an empty line gives ten ones.
  float working = 1.0F;
  std::size_t cursor = 0;
  for (int step = 1; step <= 13; step = step + 1) {
    if (cursor < line.size() && line[cursor] == ' ') {
      while (cursor < line.size() && line[cursor] == ' ') {
        cursor = cursor + 1;
      }
    }
    FieldReport field;
    field.start = cursor;
    bool found = false;
    std::size_t number_start = 0;
    std::size_t number_end = 0;
    const float value = parse_number(line.substr(cursor), found, number_start, number_end);
    if (found) {
      working = value;
      field.found = true;
      field.number_start = cursor + number_start;
      field.number_end = cursor + number_end;
      field.value = value;
    }
    // The next step starts at a space, wherever the number ended: "5mV" gives 5 and its unit is
    // passed over, and in "1\t2 3" the 2 is never read.
    while (cursor < line.size() && line[cursor] != ' ') {
      cursor = cursor + 1;
    }
    field.end = cursor;
    if (report != nullptr) {
      (*report)[static_cast<std::size_t>(step - 1)] = field;
    }
    if (step >= 4) {
      results[static_cast<std::size_t>(step - 4)] = working;
    }
  }
  return results;
}

namespace {

// The characters the text rules deliver from the file's bytes.
std::string delivered(std::string_view bytes) {
  std::string characters;
  for (std::size_t k = 0; k < bytes.size(); k = k + 1) {
    if (bytes[k] == '\x1A') {
      break;
    }
    if (bytes[k] == '\r' && k + 1 < bytes.size() && bytes[k + 1] == '\n') {
      continue;  // the line feed after it is delivered alone
    }
    characters.push_back(bytes[k]);
  }
  return characters;
}

}  // namespace

std::string convert(std::string_view table) {
  const std::string input = delivered(table);
  std::size_t next = 0;
  char buffer[1024] = {};
  std::string output;
  for (int outer = 0; outer < 32; outer = outer + 1) {
    for (int middle = 0; middle < 32; middle = middle + 1) {
      for (int inner = 0; inner < 33; inner = inner + 1) {
        // One line read: up to 1,023 characters or a line feed; nothing
        // stored at the end of the input.
        std::size_t taken = 0;
        // A longer line is not skipped to its end: the next read goes on with what is left of it,
        // after the dropped characters.
        while (taken < 1023 && next < input.size()) {
          buffer[taken] = input[next];
          taken = taken + 1;
          next = next + 1;
          if (buffer[taken - 1] == '\n') {
            break;
          }
        }
        // With nothing read, the buffer keeps the line before, so that record repeats; an empty
        // table leaves the buffer zeroed and every value 1.
        if (taken > 0) {
          buffer[taken] = '\0';
        }
        const ValueRecord values = scan_record_line(std::string_view(buffer, sizeof buffer));
        for (const float value : values) {
          const auto bits = std::bit_cast<std::uint32_t>(value);
          // Shifting makes the order the same on any host: 1.0F is 0x3F800000 and goes out as 00
          // 00 80 3F.
          for (int k = 0; k < 4; k = k + 1) {
            output.push_back(static_cast<char>((bits >> (8 * k)) & 0xFF));
          }
        }
        // The drop follows each read, so the table's first two characters are scanned, while a
        // line after a line feed loses its first two.
        for (int dropped = 0; dropped < 2 && next < input.size(); dropped = dropped + 1) {
          next = next + 1;
        }
      }
    }
  }
  return output;
}

}  // namespace reference
