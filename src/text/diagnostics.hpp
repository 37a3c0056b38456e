// What every program shares in telling a person about a file: counts in
// words, characters as they can be read, columns as an editor counts them,
// and the one diagnostic line format.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// A position in a table, from 1: the line, and the column as editors count
// it.
struct Position {
  long line = 1;
  long column = 1;
};

// A count or a size as every message writes it: thousands parted by commas
// ("33,792", "1,351,680"). Positions (a line, a column, a record's number)
// are written plain, as editors and the grid read them.
std::string grouped(std::uint64_t count);

// "1 record line", "33,792 record lines".
std::string counted(std::uint64_t count, std::string_view singular, std::string_view plural);

// What a message that stands for others alike begins with: "2,000 lines: ",
// "3 times on 2 lines: " where a line has it more than once, "3 times: "
// on one line; nothing where it stands for itself alone.
std::string alike_count(std::uint64_t times, std::uint64_t lines);

// `text` between `open` and `close`: "'name'", "(1,1,2)". Built by appends,
// as every such text is: g++ 12 warns falsely of a literal + a string.
std::string enclosed(char open, std::string_view text, char close);

// Characters as a person reads them in a message, quoted: printable ASCII as
// it is; tab, line feed, carriage return, zero byte, quote and backslash
// escaped; any other character by its code point, and its name where it
// looks like a character the format reads ("<U+2212 MINUS SIGN>"); bytes
// that are no UTF-8 character as \xNN. Nothing invisible is ever printed raw.
std::string shown(std::string_view text);

// The same for a text that may be long: its first 20 characters, then "...".
std::string shown_start(std::string_view text);

// A UTF-8 character takes at most this many bytes; all but its first are
// continuation bytes.
inline constexpr std::size_t LONGEST_CHARACTER = 4;
inline bool is_continuation_byte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// Whether `text` holds a byte outside ASCII, or one of `also` (at most two
// control characters). A whole line is looked at, with no early end: the
// loop is vectorised.
inline bool holds_byte_outside_ascii(std::string_view text, char also = 0x7F, char or_also = 0x7F) {
  unsigned char found = 0;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    found |= static_cast<unsigned char>((byte >> 7) | (c == also) | (c == or_also));
  }
  return found != 0;
}

// The column of byte `offset` of a line as editors and compilers count it: a
// UTF-8 character counts once, whatever its bytes. From 1.
long display_column(std::string_view line, std::size_t offset);

// The byte of `line` that stands at display column `column`: the inverse of
// display_column.
std::size_t byte_at_column(std::string_view line, long column);

enum class Severity { error, warning, note };

// A diagnostic's first line as compilers write it: "LOCATION: SEVERITY:
// MESSAGE", " [KIND]" where a kind is given, and a line feed. With `colour`,
// as gcc shows it on a terminal: the location bold, the severity and the
// kind in the severity's colour (an error red, a warning magenta, a note
// cyan).
std::string diagnostic_line(std::string_view location, Severity severity, std::string_view message,
                            std::string_view kind, bool colour);

// The line a diagnostic is about, shown as compilers show it: the line
// number, the line escaped as `shown` escapes (without quotes), and a caret
// under the `span` characters from byte `offset`, the rest of a long line
// left out around them; with `colour`, the caret and its marks green:
//     200 |   1 7 3 8.41E-03 ...
//         |   ^~~~~
std::string source_lines(long line_number, std::string_view line, std::size_t offset, std::size_t span,
                         bool colour = false);

// How many characters source_lines shows either side of the place.
inline constexpr long SHOWN_AROUND = 40;

// Characters outside ASCII that a person types for a space or a minus sign,
// in UTF-8: no-break, figure, thin, narrow no-break and ideographic spaces,
// and the zero-width no-break space of a byte-order mark left at the start
// of a line where files were joined;
// U+2212 MINUS SIGN, figure and en dashes, small and fullwidth hyphen-minus.
inline constexpr std::string_view SPACE_LOOK_ALIKES[] = {"\xC2\xA0",     "\xE2\x80\x87", "\xE2\x80\x89",
                                                         "\xE2\x80\xAF", "\xE3\x80\x80", "\xEF\xBB\xBF"};
inline constexpr std::string_view MINUS_LOOK_ALIKES[] = {"\xE2\x88\x92", "\xE2\x80\x92", "\xE2\x80\x93",
                                                         "\xEF\xB9\xA3", "\xEF\xBC\x8D"};

// The UTF-8 character at the start of `text` and its length in bytes; 0
// where the bytes are no well-formed character.
std::size_t utf8_character(std::string_view text, char32_t& code_point);

// The bytes of the character at byte `at` of `text`, as messages count
// characters: a UTF-8 character, or one byte that is none.
std::size_t character_length(std::string_view text, std::size_t at);

// The name of a character that looks like one the format reads (a space, a
// minus sign, a digit, a point or a quote), or nothing.
std::string_view look_alike_name(char32_t code_point);
