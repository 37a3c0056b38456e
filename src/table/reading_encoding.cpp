// The table's encoding: a compressed or other binary file is named and not
// read; UTF-16 (with or without its byte-order mark) and a Windows code page
// are read into UTF-8, each byte's origin kept for positions in the table.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "table/reading_parts.hpp"
#include "text/diagnostics.hpp"

namespace {

// Tells what kind of bytes a table holds and gives its characters as UTF-8, by tests tried in a
// fixed order of which the first that holds decides. Known file signatures come first, then a
// UTF-16 mark, then UTF-16 guessed from its zero bytes, and only then the count of control
// characters, which UTF-16's zero bytes would otherwise fail. What is left is UTF-8 where every
// character is well formed, else Windows-1252. UTF-8 is passed on as a view of the caller's bytes;
// the other encodings are rewritten character by character into a string of the result.
struct Signature {
  std::string_view bytes;
  std::string_view name;
};

// The xz entry gives its length because its last byte is zero, where a plain literal's view would
// end. Its literal is split so that the 7 is not taken as a further digit of the hexadecimal
// escape before it.
constexpr Signature SIGNATURES[] = {
    {"\x1F\x8B", "a gzip-compressed file"},
    {"BZh", "a bzip2-compressed file"},
    {std::string_view("\xFD"
                      "7zXZ\0",
                      6),
     "an xz-compressed file"},
    {"\x28\xB5\x2F\xFD", "a zstd-compressed file"},
    {"PK\x03\x04", "a zip archive"},
    {"7z\xBC\xAF\x27\x1C", "a 7z archive"},
    {"\x89PNG", "a PNG image"},
    {"%PDF-", "a PDF document"},
};

std::string_view signature_name(std::string_view bytes) {
  for (const Signature& signature : SIGNATURES) {
    if (bytes.starts_with(signature.bytes)) {
      return signature.name;
    }
  }
  return {};
}

// The lead byte tells the length and each later byte carries six bits: U+20AC becomes E2 82 AC.
// Surrogates are not checked for here, so callers must not pass them.
void append_utf8(std::string& text, char32_t c) {
  if (c < 0x80) {
    text += static_cast<char>(c);
  } else if (c < 0x800) {
    text += static_cast<char>(0xC0 | (c >> 6));
    text += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    text += static_cast<char>(0xE0 | (c >> 12));
    text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    text += static_cast<char>(0xF0 | (c >> 18));
    text += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (c & 0x3F));
  }
}

void append(DecodedText& decoded, char32_t c) { append_utf8(decoded.decoded, c); }

// Windows-1252's characters at 0x80 to 0x9F; its other bytes are Latin-1's.
constexpr std::array<char16_t, 32> WINDOWS_1252_HIGH = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

bool is_utf8(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    // Most of a table is ASCII: eight bytes at a time where none is
    // outside it.
    if (at + 8 <= bytes.size()) {
      std::uint64_t eight = 0;
      std::memcpy(&eight, bytes.data() + at, 8);
      if ((eight & 0x8080808080808080ULL) == 0) {
        at += 8;
        continue;
      }
    }
    if (static_cast<unsigned char>(bytes[at]) < 0x80) {
      ++at;
      continue;
    }
    char32_t c = 0;
    const std::size_t length = utf8_character(bytes.substr(at), c);
    if (length == 0) {
      return false;
    }
    at += length;
  }
  return true;
}

constexpr std::string_view UTF8_MARK = "\xEF\xBB\xBF";

bool starts_with_utf16_mark(std::string_view bytes) {
  return bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF");
}

// A stretch from the text's end and byte `origin` on: the last one, where
// nothing has been read into it yet.
void restart_stretch(DecodedText& decoded, std::size_t origin, Encoding encoding) {
  const EncodedStretch stretch{static_cast<std::uint32_t>(decoded.decoded.size()),
                               static_cast<std::uint32_t>(origin), encoding};
  if (!decoded.stretches.empty() && decoded.stretches.back().start == stretch.start) {
    decoded.stretches.back() = stretch;
  } else {
    decoded.stretches.push_back(stretch);
  }
}

// A new stretch from the text's end and byte `origin` on, where its
// encoding is not the last one's.
void begin_stretch(DecodedText& decoded, std::size_t origin, Encoding encoding) {
  if (decoded.stretches.empty() || decoded.stretches.back().encoding != encoding) {
    restart_stretch(decoded, origin, encoding);
  }
}

// UTF-16 from `start` until a line that starts with UTF-8's byte-order mark,
// where a file in UTF-8 was joined on; returns where it stopped.
std::size_t decode_utf16(std::string_view bytes, std::size_t start, bool little_endian,
                         DecodedText& decoded) {
  const auto unit_at = [&](std::size_t at) {
    const auto first = static_cast<unsigned char>(bytes[at]);
    const auto second = static_cast<unsigned char>(bytes[at + 1]);
    return static_cast<char32_t>(little_endian ? first | (second << 8) : (first << 8) | second);
  };
  std::size_t at = start;
  for (; at + 1 < bytes.size(); at += 2) {
    char32_t c = unit_at(at);
    if (c >= 0xD800 && c <= 0xDBFF && at + 3 < bytes.size()) {
      const char32_t low = unit_at(at + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        append(decoded, 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00));
        at += 2;
        continue;
      }
    }
    append(decoded, c >= 0xD800 && c <= 0xDFFF ? 0xFFFD : c);
    if ((c == '\n' || c == '\r') && bytes.substr(at + 2).starts_with(UTF8_MARK)) {
      return at + 2;
    }
  }
  return bytes.size();
}

// What a line's bytes are: ASCII reads alike in every encoding the table's
// stretches may be in.
enum class LineBytes : std::uint8_t { ascii, utf8, other };

LineBytes line_bytes(std::string_view line) {
  const auto first_high =
      std::find_if(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
  if (first_high == line.end()) {
    return LineBytes::ascii;
  }
  return is_utf8(line.substr(static_cast<std::size_t>(first_high - line.begin()))) ? LineBytes::utf8
                                                                                   : LineBytes::other;
}

void append_windows_1252(DecodedText& decoded, std::string_view bytes) {
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    append(decoded, byte >= 0x80 && byte < 0xA0 ? WINDOWS_1252_HIGH[byte - 0x80] : byte);
  }
}

// A table that is not UTF-8 throughout, from `start`: pieced together from
// files written by other programs, each line is read as UTF-8 where it is
// UTF-8 and as Windows-1252 where it is not, and a line that starts with
// UTF-16's byte-order mark starts a stretch in UTF-16. A stretch's
// encoding is decided by its first line outside ASCII.
void decode_by_line(std::string_view bytes, std::size_t start, Encoding first, DecodedText& decoded) {
  decoded.decoded.reserve(decoded.decoded.size() + bytes.size() - start + (bytes.size() - start) / 2);
  decoded.stretches.push_back(
      {static_cast<std::uint32_t>(decoded.decoded.size()), static_cast<std::uint32_t>(start), first});
  bool decided = false;  // by a line outside ASCII
  for (std::size_t at = start; at < bytes.size();) {
    // UTF-8's mark where a file was joined on is no character a person
    // sees: it is left out, as UTF-16's is, and says UTF-8 from there.
    if (at > 0 && bytes.substr(at).starts_with(UTF8_MARK)) {
      ++decoded.later_byte_order_marks;
      at += UTF8_MARK.size();
      restart_stretch(decoded, at, Encoding::utf8);
      decided = true;
      continue;
    }
    if (starts_with_utf16_mark(bytes.substr(at))) {
      const bool little_endian = bytes[at] == '\xFF';
      if (at > start) {
        ++decoded.later_byte_order_marks;
      }
      if (decoded.stretches.back().start == decoded.decoded.size()) {
        decoded.stretches.pop_back();  // no line before the mark is in it
      }
      begin_stretch(decoded, at + 2,
                    little_endian ? Encoding::utf16_little_endian : Encoding::utf16_big_endian);
      at = decode_utf16(bytes, at + 2, little_endian, decoded);
      begin_stretch(decoded, at, Encoding::utf8);
      decided = false;
      continue;
    }
    const std::size_t line_end = std::min(bytes.find_first_of("\n\r", at), bytes.size() - 1) + 1;
    const std::string_view line = bytes.substr(at, line_end - at);
    const LineBytes kind = line_bytes(line);
    if (kind != LineBytes::ascii) {
      const Encoding encoding = kind == LineBytes::utf8 ? Encoding::utf8 : Encoding::windows_1252;
      if (!decided) {
        // A byte-order mark at the table's start says UTF-8 where its line is.
        decoded.stretches.back().encoding =
            encoding == Encoding::utf8 && first == Encoding::utf8_with_mark ? first : encoding;
        decided = true;
      } else if (const Encoding last = decoded.stretches.back().encoding;
                 (last == Encoding::utf8_with_mark ? Encoding::utf8 : last) != encoding) {
        begin_stretch(decoded, at, encoding);
      }
    }
    if (kind == LineBytes::other) {
      append_windows_1252(decoded, line);
    } else {
      decoded.decoded += line;
    }
    at = line_end;
  }
  if (decoded.stretches.size() > 1 && decoded.stretches.back().start == decoded.decoded.size()) {
    decoded.stretches.pop_back();  // nothing after the last UTF-16 stretch
  }
  decoded.encoding = decoded.stretches.front().encoding;
  decoded.transcoded = true;
}

// Whether a line after the first starts with UTF-8's byte-order mark.
bool has_later_utf8_mark(std::string_view bytes) {
  for (std::size_t at = bytes.find(UTF8_MARK, 1); at != std::string_view::npos;
       at = bytes.find(UTF8_MARK, at + 1)) {
    if (bytes[at - 1] == '\n' || bytes[at - 1] == '\r') {
      return true;
    }
  }
  return false;
}

// The table's first bytes, up to a line that starts with UTF-16's byte-order
// mark: what tells the table's own encoding, not a file joined on.
std::string_view first_bytes(std::string_view bytes) {
  std::string_view start = bytes.substr(0, 4096);
  for (std::size_t at = start.find_first_of("\n\r"); at != std::string_view::npos;
       at = start.find_first_of("\n\r", at + 1)) {
    if (starts_with_utf16_mark(start.substr(at + 1))) {
      return start.substr(0, at + 1);
    }
  }
  return start;
}

// UTF-16 without its mark: text of ASCII characters has a zero byte in
// every other place.
std::optional<bool> utf16_without_mark(std::string_view bytes) {
  const std::size_t looked = first_bytes(bytes).size() & ~std::size_t{1};
  std::size_t even_zeros = 0;
  std::size_t odd_zeros = 0;
  for (std::size_t at = 0; at < looked; at += 2) {
    even_zeros += bytes[at] == '\0' ? 1 : 0;
    odd_zeros += bytes[at + 1] == '\0' ? 1 : 0;
  }
  const std::size_t pairs = looked / 2;
  if (pairs < 2) {
    return std::nullopt;
  }
  if (odd_zeros * 10 > pairs * 7 && even_zeros * 20 < pairs) {
    return true;
  }
  if (even_zeros * 10 > pairs * 7 && odd_zeros * 20 < pairs) {
    return false;
  }
  return std::nullopt;
}

// Control characters other than white space and the end-of-file mark, in
// more than a twentieth of the first characters: no text a person wrote.
bool looks_binary(std::string_view text) {
  const std::string_view start = first_bytes(text);
  const auto controls = std::count_if(start.begin(), start.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 32 && c != '\t' && c != '\n' && c != '\r' && c != '\v' && c != '\f' && byte != 26) ||
           byte == 127;
  });
  return static_cast<std::size_t>(controls) * 20 > start.size();
}

}  // namespace

DecodedText decode_table(std::string_view bytes) {
  DecodedText decoded;
  if (const std::string_view name = signature_name(bytes); !name.empty()) {
    decoded.not_a_table = name;
    return decoded;
  }
  if (starts_with_utf16_mark(bytes)) {
    decoded.mark_length = 2;
    decode_by_line(bytes, 0, Encoding::utf8, decoded);
    return decoded;
  }
  if (const auto little_endian = utf16_without_mark(bytes)) {
    decoded.stretches.push_back(
        {0, 0, *little_endian ? Encoding::utf16_little_endian : Encoding::utf16_big_endian});
    const std::size_t end = decode_utf16(bytes, 0, *little_endian, decoded);
    if (end < bytes.size()) {
      decode_by_line(bytes, end, Encoding::utf8, decoded);
    }
    decoded.encoding = decoded.stretches.front().encoding;
    decoded.transcoded = true;
    return decoded;
  }
  if (looks_binary(bytes)) {
    decoded.not_a_table = "a binary file";
    return decoded;
  }
  Encoding first = Encoding::utf8;
  if (bytes.starts_with(UTF8_MARK)) {
    first = Encoding::utf8_with_mark;
    decoded.mark_length = UTF8_MARK.size();
  }
  // Most tables are UTF-8 throughout, with no mark where a file was joined
  // on: their bytes are the text.
  if (is_utf8(bytes.substr(decoded.mark_length)) && !has_later_utf8_mark(bytes)) {
    decoded.encoding = first;
    decoded.text = bytes.substr(decoded.mark_length);
    return decoded;
  }
  decode_by_line(bytes, decoded.mark_length, first, decoded);
  return decoded;
}
