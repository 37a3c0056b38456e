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

struct Signature {
  std::string_view bytes;
  std::string_view name;
};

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

void decode_utf16(std::string_view bytes, std::size_t start, bool little_endian, DecodedText& decoded) {
  const auto unit_at = [&](std::size_t at) {
    const auto first = static_cast<unsigned char>(bytes[at]);
    const auto second = static_cast<unsigned char>(bytes[at + 1]);
    return static_cast<char32_t>(little_endian ? first | (second << 8) : (first << 8) | second);
  };
  for (std::size_t at = start; at + 1 < bytes.size(); at += 2) {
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
  }
}

// UTF-16 without its mark: text of ASCII characters has a zero byte in
// every other place.
std::optional<bool> utf16_without_mark(std::string_view bytes) {
  const std::size_t looked = std::min<std::size_t>(bytes.size(), 4096) & ~std::size_t{1};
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
  const std::string_view start = text.substr(0, 4096);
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
  constexpr std::string_view UTF8_MARK = "\xEF\xBB\xBF";
  if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
    const bool little_endian = bytes[0] == '\xFF';
    decoded.encoding = little_endian ? Encoding::utf16_little_endian : Encoding::utf16_big_endian;
    decoded.mark_length = 2;
    decode_utf16(bytes, 2, little_endian, decoded);
    decoded.transcoded = true;
    return decoded;
  }
  if (const auto little_endian = utf16_without_mark(bytes)) {
    decoded.encoding = *little_endian ? Encoding::utf16_little_endian : Encoding::utf16_big_endian;
    decode_utf16(bytes, 0, *little_endian, decoded);
    decoded.transcoded = true;
    return decoded;
  }
  if (looks_binary(bytes)) {
    decoded.not_a_table = "a binary file";
    return decoded;
  }
  if (bytes.starts_with(UTF8_MARK)) {
    decoded.encoding = Encoding::utf8_with_mark;
    decoded.mark_length = UTF8_MARK.size();
    bytes.remove_prefix(UTF8_MARK.size());
  }
  if (is_utf8(bytes)) {
    decoded.text = bytes;
    return decoded;
  }
  decoded.encoding = Encoding::windows_1252;
  decoded.decoded.reserve(bytes.size() + bytes.size() / 2);
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    append(decoded, byte >= 0x80 && byte < 0xA0 ? WINDOWS_1252_HIGH[byte - 0x80] : byte);
  }
  decoded.transcoded = true;
  return decoded;
}
