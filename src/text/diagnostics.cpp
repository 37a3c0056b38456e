#include "text/diagnostics.hpp"

#include <algorithm>
#include <array>
#include <vector>

namespace {

struct NamedCharacter {
  char32_t code_point;
  std::string_view name;
};

// Characters that spreadsheets, word processors and other languages put
// where the format wants a space, a minus sign, a digit, a point or nothing.
constexpr std::array<NamedCharacter, 26> LOOK_ALIKES = {{
    {0x00A0, "NO-BREAK SPACE"},
    {0x00B7, "MIDDLE DOT"},
    {0x066B, "ARABIC DECIMAL SEPARATOR"},
    {0x2007, "FIGURE SPACE"},
    {0x2009, "THIN SPACE"},
    {0x200B, "ZERO WIDTH SPACE"},
    {0x2010, "HYPHEN"},
    {0x2011, "NON-BREAKING HYPHEN"},
    {0x2012, "FIGURE DASH"},
    {0x2013, "EN DASH"},
    {0x2014, "EM DASH"},
    {0x2018, "LEFT SINGLE QUOTATION MARK"},
    {0x2019, "RIGHT SINGLE QUOTATION MARK"},
    {0x201C, "LEFT DOUBLE QUOTATION MARK"},
    {0x201D, "RIGHT DOUBLE QUOTATION MARK"},
    {0x202F, "NARROW NO-BREAK SPACE"},
    {0x2212, "MINUS SIGN"},
    {0x3000, "IDEOGRAPHIC SPACE"},
    {0xFE63, "SMALL HYPHEN-MINUS"},
    {0xFEFF, "ZERO WIDTH NO-BREAK SPACE"},
    {0xFF0B, "FULLWIDTH PLUS SIGN"},
    {0xFF0C, "FULLWIDTH COMMA"},
    {0xFF0D, "FULLWIDTH HYPHEN-MINUS"},
    {0xFF0E, "FULLWIDTH FULL STOP"},
    {0xFF25, "FULLWIDTH LATIN CAPITAL LETTER E"},
    {0xFF45, "FULLWIDTH LATIN SMALL LETTER E"},
}};

constexpr char HEX_DIGITS[] = "0123456789ABCDEF";

// The colours gcc gives its diagnostics, as terminal codes.
constexpr std::string_view BOLD = "\x1b[01m";
constexpr std::string_view SEVERITY_COLOURS[] = {"\x1b[01;31m", "\x1b[01;35m", "\x1b[01;36m"};
constexpr std::string_view SEVERITY_NAMES[] = {"error", "warning", "note"};
constexpr std::string_view CARET_COLOUR = "\x1b[01;32m";
constexpr std::string_view PLAIN = "\x1b[m";

// `text` in `colour` where colour is wanted.
void append_in(std::string& out, std::string_view text, std::string_view colour, bool wanted) {
  if (wanted) {
    out += colour;
  }
  out += text;
  if (wanted) {
    out += PLAIN;
  }
}

std::string hex(std::uint32_t value, int digits) {
  std::string text;
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) {
    text += HEX_DIGITS[(value >> shift) & 0xF];
  }
  return text;
}

// The UTF-8 character at the start of `text` and its length in bytes; a
// length of 0 where the bytes are no well-formed character.
std::size_t decode(std::string_view text, char32_t& code_point) {
  const auto lead = static_cast<unsigned char>(text[0]);
  std::size_t length = 0;
  char32_t value = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07;
  } else {
    return 0;
  }
  if (text.size() < length) {
    return 0;
  }
  for (std::size_t k = 1; k < length; ++k) {
    const auto byte = static_cast<unsigned char>(text[k]);
    if (!is_continuation_byte(text[k])) {
      return 0;
    }
    value = (value << 6) | (byte & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are no characters.
  constexpr char32_t SMALLEST[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < SMALLEST[length] || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) {
    return 0;
  }
  code_point = value;
  return length;
}

}  // namespace

std::string grouped(std::uint64_t count) {
  std::string digits = std::to_string(count);
  for (auto at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3) {
    digits.insert(static_cast<std::size_t>(at), 1, ',');
  }
  return digits;
}

std::string counted(std::uint64_t count, std::string_view singular, std::string_view plural) {
  return grouped(count) + " " + std::string(count == 1 ? singular : plural);
}

std::string alike_count(std::uint64_t times, std::uint64_t lines) {
  if (times == lines) {
    return lines == 1 ? "" : grouped(lines) + " lines: ";
  }
  return grouped(times) + " times" + (lines == 1 ? "" : " on " + grouped(lines) + " lines") + ": ";
}

std::string_view look_alike_name(char32_t code_point) {
  if (code_point >= 0xFF10 && code_point <= 0xFF19) {
    constexpr std::string_view DIGITS[] = {
        "FULLWIDTH DIGIT ZERO",  "FULLWIDTH DIGIT ONE",  "FULLWIDTH DIGIT TWO", "FULLWIDTH DIGIT THREE",
        "FULLWIDTH DIGIT FOUR",  "FULLWIDTH DIGIT FIVE", "FULLWIDTH DIGIT SIX", "FULLWIDTH DIGIT SEVEN",
        "FULLWIDTH DIGIT EIGHT", "FULLWIDTH DIGIT NINE"};
    return DIGITS[code_point - 0xFF10];
  }
  for (const NamedCharacter& character : LOOK_ALIKES) {
    if (character.code_point == code_point) {
      return character.name;
    }
  }
  return {};
}

namespace {

// `text` as a person can read it; `quoted` escapes the quote and the
// backslash, for a text shown between quotes.
std::string escaped(std::string_view text, bool quoted) {
  std::string result;
  for (std::size_t at = 0; at < text.size();) {
    const char c = text[at];
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '\t':
        result += "\\t";
        break;
      case '\n':
        result += "\\n";
        break;
      case '\r':
        result += "\\r";
        break;
      case '\0':
        result += "\\0";
        break;
      case '"':
        result += quoted ? "\\\"" : "\"";
        break;
      case '\\':
        result += quoted ? "\\\\" : "\\";
        break;
      default:
        if (byte >= 0x80) {
          char32_t code_point = 0;
          if (const std::size_t length = decode(text.substr(at), code_point)) {
            const std::string_view name = look_alike_name(code_point);
            result += "<U+";
            result += hex(code_point, code_point > 0xFFFF ? 6 : 4);
            if (!name.empty()) {
              result += ' ';
              result += name;
            }
            result += '>';
            at += length;
            continue;
          }
          result += "\\x";
          result += hex(byte, 2);
        } else if (byte < 32 || byte == 127) {
          result += "\\x";
          result += hex(byte, 2);
        } else {
          result += c;
        }
    }
    ++at;
  }
  return result;
}

}  // namespace

std::string enclosed(char open, std::string_view text, char close) {
  std::string result(1, open);
  result += text;
  result += close;
  return result;
}

std::string shown(std::string_view text) { return enclosed('"', escaped(text, true), '"'); }

std::string shown_start(std::string_view text) {
  constexpr std::size_t SHOWN = 20;
  std::size_t end = 0;
  for (std::size_t characters = 0; end < text.size() && characters < SHOWN; ++characters) {
    ++end;
    while (end < text.size() && is_continuation_byte(text[end])) {
      ++end;
    }
  }
  return end == text.size() ? shown(text) : shown(text.substr(0, end)) + "...";
}

long display_column(std::string_view line, std::size_t offset) {
  const std::string_view before = line.substr(0, std::min(offset, line.size()));
  // A sum with no early end, which is vectorised.
  long continuation_bytes = 0;
  for (const char c : before) {
    continuation_bytes += is_continuation_byte(c) ? 1 : 0;
  }
  return 1 + static_cast<long>(before.size()) - continuation_bytes;
}

std::size_t byte_at_column(std::string_view line, long column) {
  std::size_t at = 0;
  for (long counted = 1; counted < column && at < line.size(); ++counted) {
    ++at;
    while (at < line.size() && is_continuation_byte(line[at])) {
      ++at;
    }
  }
  return at;
}

namespace {

// How many bytes the first `count` shown characters of `text` take.
std::size_t first_characters(std::string_view text, long count) {
  std::size_t end = 0;
  for (long counted = 0; counted < count && end < text.size(); ++counted) {
    end += character_length(text, end);
  }
  return end;
}

// Where the last `count` shown characters of `text` start. Only the bytes
// they can take are walked, so that a long line costs no more than a short one.
std::size_t last_characters(std::string_view text, long count) {
  const std::size_t reach = static_cast<std::size_t>(count) * LONGEST_CHARACTER;
  std::size_t at = text.size() > reach ? text.size() - reach : 0;
  // From the first byte of a character cut by the reach, if it is one.
  for (std::size_t back = 1; back < LONGEST_CHARACTER && at > 0 && is_continuation_byte(text[at]); ++back) {
    --at;
  }
  std::vector<std::size_t> starts;
  for (; at < text.size(); at += character_length(text, at)) {
    starts.push_back(at);
  }
  if (starts.empty()) {
    return text.size();
  }
  const auto kept = static_cast<std::size_t>(count);
  return starts.size() > kept ? starts[starts.size() - kept] : starts.front();
}

}  // namespace

std::string diagnostic_line(std::string_view location, Severity severity, std::string_view message,
                            std::string_view kind, bool colour) {
  const auto index = static_cast<std::size_t>(severity);
  std::string line;
  append_in(line, std::string(location) + ":", BOLD, colour);
  line += ' ';
  append_in(line, std::string(SEVERITY_NAMES[index]) + ":", SEVERITY_COLOURS[index], colour);
  line += ' ';
  line += message;
  if (!kind.empty()) {
    line += " [";
    append_in(line, kind, SEVERITY_COLOURS[index], colour);
    line += ']';
  }
  line += '\n';
  return line;
}

std::string source_lines(long line_number, std::string_view line, std::size_t offset, std::size_t span,
                         bool colour) {
  if (!line.empty() && line.back() == '\n') {
    line.remove_suffix(1);
  }
  offset = std::min(offset, line.size());
  span = std::max<std::size_t>(std::min(span, line.size() - offset), 1);
  while (offset + span < line.size() && is_continuation_byte(line[offset + span])) {
    ++span;  // the whole of the last character marked
  }
  // A long line is shown around the place, SHOWN_AROUND characters either
  // side. A long span, such as the rest of a line of a million fields, is
  // marked over as many of its first characters, the rest left out.
  const std::string_view before_text = line.substr(0, offset);
  const std::size_t shown_from = last_characters(before_text, SHOWN_AROUND);
  std::string before = shown_from > 0 ? "..." : "";
  before += escaped(before_text.substr(shown_from), false);
  // At the end of the line, the caret stands after its last character.
  const std::string_view marked_text = line.substr(offset, span);
  const std::size_t marked_shown = first_characters(marked_text, SHOWN_AROUND);
  const std::string marked = escaped(marked_text.substr(0, marked_shown), false);
  const std::string_view after_text = line.substr(std::min(offset + span, line.size()));
  const std::size_t after_shown =
      marked_shown < marked_text.size() ? 0 : first_characters(after_text, SHOWN_AROUND);
  std::string after = escaped(after_text.substr(0, after_shown), false);
  if (marked_shown < marked_text.size() || after_shown < after_text.size()) {
    after += "...";
  }
  const std::string number = std::to_string(line_number);
  std::string lines(1, ' ');
  lines += number;
  lines += " | ";
  lines += before;
  lines += marked;
  lines += after;
  lines += '\n';
  lines.append(number.size() + 1, ' ');
  lines += " | ";
  lines.append(static_cast<std::size_t>(display_column(before, before.size()) - 1), ' ');
  const long marked_width = display_column(marked, marked.size()) - 1;
  std::string caret(1, '^');
  caret.append(static_cast<std::size_t>(std::max(marked_width, 1L) - 1), '~');
  append_in(lines, caret, CARET_COLOUR, colour);
  lines += '\n';
  return lines;
}

std::size_t utf8_character(std::string_view text, char32_t& code_point) {
  return text.empty() ? 0 : decode(text, code_point);
}

std::size_t character_length(std::string_view text, std::size_t at) {
  char32_t code_point = 0;
  const std::size_t length = utf8_character(text.substr(at), code_point);
  return length == 0 ? 1 : length;
}
