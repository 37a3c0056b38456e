#include "dialect_generator.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <string_view>

#include "convert/table_input.hpp"

namespace garvo_test {

namespace {

constexpr std::string_view NO_BREAK_SPACE = "\xC2\xA0";
constexpr std::string_view NARROW_NO_BREAK_SPACE = "\xE2\x80\xAF";
constexpr std::string_view THIN_SPACE = "\xE2\x80\x89";
constexpr std::string_view MINUS_SIGN = "\xE2\x88\x92";

enum class Encoding {
  utf8,
  utf8_with_mark,
  utf16_little_endian,
  utf16_big_endian,
  utf16_without_mark,
  windows_1252
};

struct Drawn {
  std::string separator;  // between fields, unquoted
  bool quote_all = false;
  char decimal_mark = '.';
  std::string thousands_mark;  // empty: none
  int notation = 0;            // 0: E, 1: e, 2: Fortran D, 3: fixed
  int decimals = 7;            // in fixed notation
  bool large = false;          // values a thousand times larger, so that thousands marks show
  int labels = 0;              // 0: none, 1: quoted names, 2: numbers from 0
  int wrap = 0;                // fields per line, 0: one line a record
  bool fixed_width = false;    // Fortran's E13.6 and I4, touching where a number is negative
  bool header = false;
  int comments = 0;
  bool footer = false;
  int block = 0;  // a blank line after every `block` records
  std::string line_end = "\n";
  bool final_line_end = true;
  bool look_alike_minus = false;
  Encoding encoding = Encoding::utf8;
  int missing_record = -1;  // the record with a missing value, or none
  std::string missing_spelling;
  bool separator_by_line = false;  // each record line parted by the separator or by semicolons, drawn
  // A whole grid's records in another order, their index fields naming
  // each point once: 0 the grid's order, 1 reversed, 2 slabs of the first
  // index shuffled, 3 two lines swapped.
  int order = 0;
  // Text around each value: 0 none, 1 brackets, 2 a label naming its
  // column, 3 a unit after it, 4 one unit in several metric scales, 5 a
  // percent sign on some of a column's values.
  int affixes = 0;
  std::string brackets;  // the opening and the closing one
  std::string unit;
  // How numbers are spelled: 0 in ASCII digits, 1 in Arabic-Indic digits,
  // 2 in fullwidth digits, 3 with the exponent as a power of ten
  // ("×10^-3"), 4 as a power of ten with superscripts ("·10⁻³").
  int spelling = 0;
};

// A code point in UTF-8.
std::string utf8(char32_t code_point) {
  std::string text;
  if (code_point < 0x80) {
    text += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    text += static_cast<char>(0xC0 | (code_point >> 6));
    text += static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    text += static_cast<char>(0xE0 | (code_point >> 12));
    text += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (code_point & 0x3F));
  }
  return text;
}

// `text` with its ASCII digits in the script drawn.
std::string in_digits_drawn(const Drawn& drawn, const std::string& text) {
  if (drawn.spelling != 1 && drawn.spelling != 2) {
    return text;
  }
  const char32_t zero = drawn.spelling == 1 ? 0x0660 : 0xFF10;
  std::string spelled;
  for (const char c : text) {
    spelled += c >= '0' && c <= '9' ? utf8(zero + static_cast<char32_t>(c - '0')) : std::string(1, c);
  }
  return spelled;
}

// A number's E exponent written as a power of ten, as drawn.
std::string with_power_of_ten(const Drawn& drawn, const std::string& text) {
  const std::size_t marker = text.find_first_of("eE");
  if ((drawn.spelling != 3 && drawn.spelling != 4) || marker == std::string::npos) {
    return text;
  }
  const std::string exponent = std::to_string(std::stoi(text.substr(marker + 1)));
  std::string spelled = text.substr(0, marker);
  if (drawn.spelling == 3) {
    spelled +=
        "\xC3\x97"
        "10^";
    spelled += exponent;
    return spelled;
  }
  constexpr char32_t SUPERSCRIPTS[] = {0x2070, 0x00B9, 0x00B2, 0x00B3, 0x2074,
                                       0x2075, 0x2076, 0x2077, 0x2078, 0x2079};
  spelled +=
      "\xC2\xB7"
      "10";
  for (const char c : exponent) {
    spelled += c == '-' ? utf8(0x207B) : utf8(SUPERSCRIPTS[c - '0']);
  }
  return spelled;
}

// The scales a value is written in, by record and column, where a
// column's values show one unit in several: each on two records running,
// so that every one shows on more than one line.
struct WrittenScale {
  std::string_view prefix;
  int power;
};
WrittenScale written_scale(const Drawn& drawn, int record, int column) {
  constexpr WrittenScale METRIC[] = {{"m", -3}, {"", 0}, {"k", 3}};
  constexpr WrittenScale PERCENT[] = {{"%", -2}, {"", 0}};
  const auto turn = static_cast<std::size_t>(record / 2 + column);
  if (drawn.affixes == 4) {
    return METRIC[turn % std::size(METRIC)];
  }
  return drawn.affixes == 5 ? PERCENT[turn % std::size(PERCENT)] : WrittenScale{"", 0};
}

// A value's field with the drawn text around it.
std::string with_affixes(const Drawn& drawn, const std::string& number, int column, std::string_view scale) {
  // Built by appends: g++ 12 warns falsely of a chain of string additions.
  std::string field;
  switch (drawn.affixes) {
    case 1:
      field += drawn.brackets.front();
      field += number;
      field += drawn.brackets.back();
      return field;
    case 2:
      field += 'v';
      field += std::to_string(column + 1);
      field += '=';
      field += number;
      return field;
    default:
      field += number;
      field += scale;
      field += drawn.affixes == 3 || drawn.affixes == 4 ? drawn.unit : "";
      return field;
  }
}

// The example's value generator: eight significant digits, exponent -4 to +2.
struct ValueSource {
  std::uint32_t state = 20261214U;
  std::uint32_t next() {
    state = state * 1664525U + 1013904223U;
    return state >> 8;
  }
  // The value's digits and power: mantissa * 10^(exponent - 7).
  void value(std::uint32_t& mantissa, int& exponent, bool& negative) {
    mantissa = 10'000'000U + next() % 90'000'000U;
    exponent = static_cast<int>(next() % 7) - 4;
    negative = next() % 3 == 0;
  }
};

// Digits grouped by threes from the right.
std::string grouped(const std::string& digits, const std::string& mark) {
  std::string text;
  for (std::size_t k = 0; k < digits.size(); ++k) {
    if (k > 0 && (digits.size() - k) % 3 == 0) {
      text += mark;
    }
    text += digits[k];
  }
  return text;
}

// The number as written and, in plain ASCII, as the standard library reads it.
struct Number {
  std::string written;
  std::string plain;
};

Number number_text(const Drawn& drawn, std::uint32_t mantissa, int exponent, bool negative) {
  const double magnitude = mantissa * std::pow(10.0, exponent - 7 + (drawn.large ? 3 : 0));
  char text[64];
  if (drawn.fixed_width) {
    std::snprintf(text, sizeof text, "%.6E", magnitude);  // the touching layout: E13.6
  } else if (drawn.notation < 3) {
    std::snprintf(text, sizeof text, drawn.notation == 1 ? "%.7e" : "%.7E", magnitude);
  } else {
    std::snprintf(text, sizeof text, "%.*f", drawn.decimals, magnitude);
  }
  std::string plain = text;
  std::string written = plain;
  if (drawn.notation == 2 && !drawn.fixed_width) {
    written[written.find('E')] = 'D';
  }
  if (drawn.notation == 3 && !drawn.fixed_width) {
    const std::size_t point = written.find('.');
    const std::string integer = written.substr(0, point);
    written =
        (drawn.thousands_mark.empty() ? integer : grouped(integer, drawn.thousands_mark)) +
        (point == std::string::npos ? "" : std::string(1, drawn.decimal_mark) + written.substr(point + 1));
  } else if (drawn.decimal_mark != '.') {
    written[written.find('.')] = drawn.decimal_mark;
  }
  if (negative) {
    plain = "-" + plain;
    written = (drawn.look_alike_minus ? std::string(MINUS_SIGN) : std::string("-")) + written;
  }
  return {written, plain};
}

float nearest_binary32(const std::string& plain) {
  float value = 0.0F;
  std::from_chars(plain.data(), plain.data() + plain.size(), value);
  return value;
}

Drawn draw(const std::function<std::uint32_t(std::uint32_t)>& choose, int records) {
  Drawn drawn;
  // A fixed-width layout shows in the lines of a table, not in one or two.
  drawn.fixed_width = choose(6) == 0 && records >= 8;
  const std::string separators[] = {" ", "  ", "\t", ",", ";", ", ", " | "};
  drawn.separator = drawn.fixed_width ? "" : separators[choose(std::size(separators))];
  const bool comma_separated = drawn.separator.find(',') != std::string::npos;
  drawn.notation = static_cast<int>(choose(4));
  drawn.decimals =
      4 + static_cast<int>(choose(4));  // never three: no decimal part looks like a thousands group
  drawn.large = choose(2) == 0;
  drawn.decimal_mark = !drawn.fixed_width && choose(3) == 0 ? ',' : '.';
  if (drawn.notation == 3 && !drawn.fixed_width && choose(2) == 0) {
    const std::string marks[] = {",",
                                 ".",
                                 "'",
                                 std::string(NARROW_NO_BREAK_SPACE),
                                 std::string(THIN_SPACE),
                                 std::string(NO_BREAK_SPACE)};
    drawn.thousands_mark = marks[choose(std::size(marks))];
    if (drawn.thousands_mark == std::string(1, drawn.decimal_mark)) {
      drawn.thousands_mark.clear();
    }
  }
  // A mark that is also the separator needs quotes.
  const bool mark_is_separator =
      (comma_separated && (drawn.decimal_mark == ',' || drawn.thousands_mark == ",")) ||
      (drawn.separator == ";" && drawn.thousands_mark == ";");
  drawn.quote_all = mark_is_separator || (!drawn.fixed_width && choose(5) == 0);
  drawn.labels = drawn.fixed_width ? 0 : static_cast<int>(choose(4) % 3);
  drawn.wrap =
      !drawn.fixed_width && drawn.separator.find_first_of(",;|") == std::string::npos && choose(5) == 0
          ? 4 + static_cast<int>(choose(3))
          : 0;
  drawn.labels = drawn.wrap > 0 ? 0 : drawn.labels;
  // A table pieced together from files, each of its own separator.
  drawn.separator_by_line = (drawn.separator == " " || drawn.separator == "\t") &&
                            drawn.decimal_mark == '.' && drawn.thousands_mark.empty() && drawn.wrap == 0 &&
                            drawn.labels == 0 && !drawn.quote_all && choose(4) == 0;
  drawn.header = choose(2) == 0;
  drawn.comments = static_cast<int>(choose(3));
  drawn.footer = choose(3) == 0;
  drawn.block = choose(4) == 0 ? INNER_COUNT : 0;
  const std::string line_ends[] = {"\n", "\r\n", "\r"};
  drawn.line_end = line_ends[choose(3)];
  drawn.final_line_end = choose(4) != 0;
  drawn.look_alike_minus = !drawn.fixed_width && choose(6) == 0;
  drawn.encoding = static_cast<Encoding>(choose(6));
  const bool outside_latin1 = drawn.look_alike_minus || drawn.thousands_mark == NARROW_NO_BREAK_SPACE ||
                              drawn.thousands_mark == THIN_SPACE;
  if (drawn.encoding == Encoding::windows_1252 && outside_latin1) {
    drawn.encoding = Encoding::utf8;
  }
  if (choose(4) == 0) {
    drawn.missing_record = static_cast<int>(choose(static_cast<std::uint32_t>(records)));
    const std::string spellings[] = {"nan",  "NaN",     "1.#QNAN", "-1.#IND",
                                     "#N/A", "#DIV/0!", "NA",      "*************"};
    drawn.missing_spelling = spellings[choose(std::size(spellings))];
    if (drawn.fixed_width) {
      drawn.missing_spelling = "*************";  // a number too wide for its field
    }
  }
  if (records == RECORD_COUNT && choose(2) == 0) {
    drawn.order = 1 + static_cast<int>(choose(3));
  }
  // Text around numbers shows in a table of a few lines; the scales need
  // their exponents, and quotes would hide the text.
  // Digits of another script need an encoding that holds them, and one
  // whose text tells it: UTF-16 without a byte-order mark shows in the
  // zero bytes of ASCII.
  if (!drawn.fixed_width && drawn.encoding != Encoding::windows_1252 &&
      drawn.encoding != Encoding::utf16_without_mark && choose(4) == 0) {
    drawn.spelling = 1 + static_cast<int>(choose(drawn.notation < 2 ? 4 : 2));
  }
  if (!drawn.fixed_width && !drawn.quote_all && drawn.wrap == 0 && drawn.spelling == 0 && records >= 6 &&
      choose(3) == 0) {
    drawn.affixes = 1 + static_cast<int>(choose(drawn.notation < 3 ? 5 : 3));
    const std::string brackets[] = {"[]", "()", "{}"};
    drawn.brackets = brackets[choose(std::size(brackets))];
    const std::string units[] = {"m",
                                 "kg",
                                 "(K)",
                                 "\xC2\xB0"
                                 "C",
                                 "s^-1",
                                 "V"};
    drawn.unit = drawn.affixes == 4 ? "V" : units[choose(std::size(units))];
  }
  return drawn;
}

std::string described(const Drawn& drawn) {
  return "separator \"" + drawn.separator + "\", quoted " + std::to_string(drawn.quote_all) + ", decimal " +
         drawn.decimal_mark + ", thousands \"" + drawn.thousands_mark + "\", notation " +
         std::to_string(drawn.notation) + ", large " + std::to_string(drawn.large) + ", labels " +
         std::to_string(drawn.labels) + ", wrap " + std::to_string(drawn.wrap) + ", fixed width " +
         std::to_string(drawn.fixed_width) + ", header " + std::to_string(drawn.header) + ", comments " +
         std::to_string(drawn.comments) + ", footer " + std::to_string(drawn.footer) + ", block " +
         std::to_string(drawn.block) + ", line end " + std::to_string(drawn.line_end.size()) +
         (drawn.line_end == "\r" ? " CR" : "") + ", final line end " + std::to_string(drawn.final_line_end) +
         ", minus sign " + std::to_string(drawn.look_alike_minus) + ", encoding " +
         std::to_string(static_cast<int>(drawn.encoding)) + ", missing record " +
         std::to_string(drawn.missing_record) + " " + drawn.missing_spelling + ", order " +
         std::to_string(drawn.order) + ", separator by line " + std::to_string(drawn.separator_by_line) +
         ", affixes " + std::to_string(drawn.affixes) + " " + drawn.brackets + " " + drawn.unit +
         ", spelling " + std::to_string(drawn.spelling);
}

// For each line, the record it is: the grid's order, or another that names
// every point once.
std::vector<int> written_order(const Drawn& drawn, int records,
                               const std::function<std::uint32_t(std::uint32_t)>& choose) {
  std::vector<int> order(static_cast<std::size_t>(records));
  std::iota(order.begin(), order.end(), 0);
  constexpr int SLAB = MIDDLE_COUNT * INNER_COUNT;
  if (drawn.order == 1) {
    std::reverse(order.begin(), order.end());
  } else if (drawn.order == 2) {
    std::vector<int> slabs(OUTER_COUNT);
    std::iota(slabs.begin(), slabs.end(), 0);
    for (std::size_t k = slabs.size() - 1; k > 0; --k) {
      std::swap(slabs[k], slabs[choose(static_cast<std::uint32_t>(k + 1))]);
    }
    for (std::size_t k = 0; k < order.size(); ++k) {
      order[k] = slabs[k / SLAB] * SLAB + static_cast<int>(k % SLAB);
    }
  } else if (drawn.order == 3) {
    std::swap(order[choose(static_cast<std::uint32_t>(records))],
              order[choose(static_cast<std::uint32_t>(records))]);
  }
  return order;
}

void append_utf16(std::string& bytes, char32_t c, bool little_endian) {
  const auto unit = [&](char32_t u) {
    const char high = static_cast<char>(u >> 8);
    const char low = static_cast<char>(u & 0xFF);
    bytes += little_endian ? low : high;
    bytes += little_endian ? high : low;
  };
  if (c >= 0x10000) {
    unit(0xD800 + ((c - 0x10000) >> 10));
    unit(0xDC00 + ((c - 0x10000) & 0x3FF));
  } else {
    unit(c);
  }
}

std::string encoded(const std::string& text, Encoding encoding) {
  if (encoding == Encoding::utf8) {
    return text;
  }
  if (encoding == Encoding::utf8_with_mark) {
    return "\xEF\xBB\xBF" + text;
  }
  std::string bytes;
  const bool little_endian = encoding != Encoding::utf16_big_endian;
  if (encoding == Encoding::utf16_little_endian) {
    bytes = "\xFF\xFE";
  } else if (encoding == Encoding::utf16_big_endian) {
    bytes = "\xFE\xFF";
  }
  for (std::size_t at = 0; at < text.size();) {
    const auto lead = static_cast<unsigned char>(text[at]);
    char32_t c = lead;
    std::size_t length = 1;
    if (lead >= 0xF0) {
      c = lead & 0x07;
      length = 4;
    } else if (lead >= 0xE0) {
      c = lead & 0x0F;
      length = 3;
    } else if (lead >= 0xC0) {
      c = lead & 0x1F;
      length = 2;
    }
    for (std::size_t k = 1; k < length; ++k) {
      c = (c << 6) | (static_cast<unsigned char>(text[at + k]) & 0x3F);
    }
    at += length;
    if (encoding == Encoding::windows_1252) {
      bytes += static_cast<char>(c);  // Latin-1 characters alone are drawn for it
    } else {
      append_utf16(bytes, c, little_endian);
    }
  }
  return bytes;
}

// A table pieced together from two files: its lines from a line drawn on
// written by another program, in another encoding, with its byte-order
// mark where that encoding has one. Windows-1252 holds Latin-1's
// characters alone; a part with others is written in UTF-16.
std::string joined_from_two_files(const std::string& text, const Drawn& drawn,
                                  const std::function<std::uint32_t(std::uint32_t)>& choose,
                                  std::string& described_join) {
  const std::uint32_t lines_before = 1 + choose(40);
  std::size_t split = 0;
  for (std::uint32_t lines = lines_before; lines > 0 && split != std::string::npos; --lines) {
    split = text.find(drawn.line_end, split);
    split = split == std::string::npos ? split : split + drawn.line_end.size();
  }
  if (split == std::string::npos || split == text.size()) {
    return encoded(text, drawn.encoding);
  }
  const std::string rest = text.substr(split);
  const bool latin1 = std::none_of(rest.begin(), rest.end(), [](char c) {
    return static_cast<unsigned char>(c) >= 0xC4 &&
           static_cast<unsigned char>(c) < 0xF8;  // a lead byte past U+00FF
  });
  const Encoding later[] = {Encoding::utf8_with_mark, Encoding::windows_1252, Encoding::utf16_little_endian,
                            Encoding::utf16_big_endian};
  Encoding encoding = later[choose(std::size(later))];
  if (encoding == Encoding::windows_1252 && (!latin1 || drawn.encoding == Encoding::windows_1252)) {
    encoding = Encoding::utf16_little_endian;
  }
  described_join = ", joined from line " + std::to_string(lines_before + 1) + " in encoding " +
                   std::to_string(static_cast<int>(encoding));
  return encoded(text.substr(0, split), drawn.encoding) + encoded(rest, encoding);
}

// Numbers past the run's last read: the last record's tail moved onto
// further lines by a line-length limit, and, after a whole grid, the start
// of a second table, as a rerun appends one.
struct PastTheLastRead {
  std::array<int, 2> tail_starts{};  // the fields that start a line of the last record's; 0: none
  int second_table_records = 0;      // the records the rerun wrote before it stopped
};

// Drawn after all else, so that the tables drawn before them stay as they were.
PastTheLastRead draw_past_the_last_read(const Drawn& drawn,
                                        const std::function<std::uint32_t(std::uint32_t)>& choose,
                                        int records) {
  PastTheLastRead past;
  // A tail is read where records may go on over lines: its line starts with
  // no label, and parts fields by white space.
  const bool tail_is_read = !drawn.fixed_width && drawn.wrap == 0 && drawn.labels == 0 &&
                            drawn.affixes == 0 && !drawn.separator_by_line &&
                            drawn.separator.find_first_of(",;|") == std::string::npos;
  if (tail_is_read && choose(4) == 0) {
    // The index fields stay on the record's first line.
    past.tail_starts[0] = LEADING_FIELD_COUNT + 1 + static_cast<int>(choose(VALUE_FIELD_COUNT - 1));
    if (past.tail_starts[0] + 1 < FIELD_COUNT && choose(2) == 0) {
      past.tail_starts[1] =
          past.tail_starts[0] + 1 +
          static_cast<int>(choose(static_cast<std::uint32_t>(FIELD_COUNT - past.tail_starts[0] - 1)));
    }
  }
  if (records == RECORD_COUNT && choose(2) == 0) {
    past.second_table_records = 1 + static_cast<int>(choose(40));
  }
  return past;
}

std::string described(const PastTheLastRead& past) {
  return ", tail lines from fields " + std::to_string(past.tail_starts[0] + 1) + " and " +
         std::to_string(past.tail_starts[1] + 1) + ", second table of " +
         std::to_string(past.second_table_records) + " records";
}

bool starts_a_tail_line(const PastTheLastRead& past, int field) {
  return field > 0 && (field == past.tail_starts[0] || field == past.tail_starts[1]);
}

// Whether the check names the rerun's table where its first record starts:
// where the converter reads that line's index fields as 1 1 1, and the
// lines past the last read above it are known to be the grid's records,
// since the table is read as meant or they are none. Only spaces part
// fields for the converter, and a carriage return
// alone ends no line for the converter, and so leaves none unread.
bool second_table_is_named(const Drawn& drawn, const PastTheLastRead& past) {
  const bool plain_index_fields = drawn.labels == 0 && !drawn.quote_all && drawn.spelling != 1 &&
                                  drawn.spelling != 2 && !drawn.separator_by_line &&
                                  drawn.separator.find_first_not_of(' ') == std::string::npos;
  const bool grid_records_known = drawn.missing_record < 0 || (drawn.comments == 0 && !drawn.header &&
                                                               drawn.wrap == 0 && past.tail_starts[0] == 0);
  return past.second_table_records > 0 && plain_index_fields && grid_records_known && drawn.order == 0 &&
         drawn.line_end != "\r" &&
         (drawn.encoding == Encoding::utf8 || drawn.encoding == Encoding::utf8_with_mark ||
          drawn.encoding == Encoding::windows_1252);
}

// The rerun's table: the text the run wrote first, up to the end of the
// records it wrote before it stopped, on lines after the grid's.
void append_second_table(const PastTheLastRead& past, const std::vector<std::size_t>& record_ends,
                         long first_record_line, const std::string& line_end, std::string& text, long& line,
                         DialectTable& table) {
  if (past.second_table_records == 0) {
    return;
  }
  if (!text.ends_with(line_end)) {
    text += line_end;
    ++line;
  }
  const std::string second =
      text.substr(0, record_ends[static_cast<std::size_t>(past.second_table_records - 1)]);
  table.second_table_line = line + first_record_line - 1;
  text += second;
  line += static_cast<long>(std::count(second.begin(), second.end(), line_end.back()));
}

}  // namespace

DialectTable dialect_table(const std::function<std::uint32_t(std::uint32_t)>& choose, int records) {
  const Drawn drawn = draw(choose, records);
  DialectTable table;
  table.dialect = described(drawn);
  std::string text;
  long line = 1;
  const auto end_line = [&] {
    text += drawn.line_end;
    ++line;
  };
  for (int k = 0; k < drawn.comments; ++k) {
    text += "# written by a program of its own, comment " + std::to_string(k + 1);
    end_line();
  }
  const auto quoted = [&](const std::string& field) { return drawn.quote_all ? "\"" + field + "\"" : field; };
  const std::string between = drawn.separator;
  if (drawn.header) {
    std::string header = drawn.labels == 2   ? quoted("") + between
                         : drawn.labels == 1 ? quoted("row") + between
                                             : "";
    const char* names[] = {"i", "j", "k", "v1", "v2", "v3", "v4", "v5", "v6", "v7", "v8", "v9", "v10"};
    for (int k = 0; k < FIELD_COUNT; ++k) {
      header += (k == 0 ? "" : drawn.fixed_width ? " " : between) + quoted(names[k]);
    }
    text += header;
    end_line();
  }
  // Each record's fields and values, in the grid's order; then its line,
  // in the order drawn.
  ValueSource source;
  std::vector<std::vector<std::string>> record_fields;
  for (int record = 0; record < records; ++record) {
    const GridPoint point = grid_point(record);
    std::vector<std::string> fields;
    char index[16];
    for (const int value : {point.a, point.b, point.c}) {
      std::snprintf(index, sizeof index, drawn.fixed_width ? "%4d" : "%d", value);
      fields.push_back(drawn.fixed_width ? index : quoted(in_digits_drawn(drawn, index)));
    }
    ValueRecord values{};
    const int missing_field = drawn.missing_record == record ? record % VALUE_FIELD_COUNT : -1;
    for (int k = 0; k < VALUE_FIELD_COUNT; ++k) {
      std::uint32_t mantissa = 0;
      int exponent = 0;
      bool negative = false;
      source.value(mantissa, exponent, negative);
      const Number number = number_text(drawn, mantissa, exponent, negative);
      values[k] = nearest_binary32(number.plain);
      // Scaled, the same digits are written with the exponent less the scale's.
      const WrittenScale scale = written_scale(drawn, record, k);
      std::string field = with_affixes(
          drawn,
          in_digits_drawn(drawn,
                          with_power_of_ten(
                              drawn, number_text(drawn, mantissa, exponent - scale.power, negative).written)),
          k, scale.prefix);
      if (drawn.fixed_width) {
        field = (negative ? "" : " ") + field;  // E13.6: a sign's place, or the sign
      }
      if (k == missing_field) {
        field = drawn.fixed_width ? drawn.missing_spelling : drawn.missing_spelling;
      }
      fields.push_back(drawn.fixed_width ? field : quoted(field));
    }
    table.values.push_back(values);
    record_fields.push_back(std::move(fields));
  }
  const std::vector<int> order = written_order(drawn, records, choose);
  const PastTheLastRead past = draw_past_the_last_read(drawn, choose, records);
  table.dialect += described(past);
  std::vector<std::size_t> record_ends;  // in the text, of the records a rerun writes again
  long first_record_line = 0;
  for (int written = 0; written < records; ++written) {
    const bool last = written + 1 == records;
    const int record = order[static_cast<std::size_t>(written)];
    const std::vector<std::string>& fields = record_fields[static_cast<std::size_t>(record)];
    const int missing_field = drawn.missing_record == record ? record % VALUE_FIELD_COUNT : -1;
    std::string start;
    if (drawn.labels == 1) {
      start = "\"r" + std::to_string(record + 1) + "\"" + between;
    } else if (drawn.labels == 2) {
      start = quoted(std::to_string(record)) + between;
    }
    text += start;
    const long record_line = line;
    const std::string line_between = drawn.separator_by_line && choose(2) == 0 ? ";" : between;
    for (int k = 0; k < FIELD_COUNT; ++k) {
      if ((drawn.wrap > 0 && k > 0 && k % drawn.wrap == 0) || (last && starts_a_tail_line(past, k))) {
        end_line();
        text += " ";  // list-directed output starts each line with a space
      } else if (k > 0) {
        text += line_between;
      }
      if (missing_field >= 0 && k == LEADING_FIELD_COUNT + missing_field && !table.missing_line) {
        table.missing_line = line;
      }
      text += fields[k];
    }
    if (written == 0) {
      first_record_line = record_line;
    }
    if (!last || drawn.final_line_end || drawn.footer) {
      end_line();
    }
    if (drawn.block > 0 && (written + 1) % drawn.block == 0 && !last) {
      end_line();  // a blank line between blocks, as 3-D plotting programs read them
    }
    if (written < past.second_table_records) {
      record_ends.push_back(text.size());
    }
  }
  if (drawn.footer) {
    text += "end of table";
    if (drawn.final_line_end) {
      end_line();
    }
  }
  append_second_table(past, record_ends, first_record_line, drawn.line_end, text, line, table);
  table.second_table_named = second_table_is_named(drawn, past);
  // A table in UTF-8 or Windows-1252 is sometimes joined with another file,
  // where no rerun wrote a second table after it.
  const bool eight_bit = drawn.encoding == Encoding::utf8 || drawn.encoding == Encoding::windows_1252;
  if (eight_bit && past.second_table_records == 0 && choose(4) == 0) {
    std::string described_join;
    table.bytes = joined_from_two_files(text, drawn, choose, described_join);
    table.dialect += described_join;
    return table;
  }
  table.bytes = encoded(text, drawn.encoding);
  return table;
}

}  // namespace garvo_test
