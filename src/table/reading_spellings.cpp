// A number spelled otherwise than in ASCII digits and an E exponent: the
// digits of another script (Arabic-Indic, Devanagari, fullwidth, ...), and
// an exponent written as a power of ten ("1.5×10^-3", "1.5·10⁻³",
// "1.5*10**3"), as word processors, spreadsheets and plotting programs
// print numbers. Each is given in the spelling the reading's numbers have.
#include <algorithm>
#include <array>

#include "table/reading_parts.hpp"
#include "text/diagnostics.hpp"

namespace {

// The most bytes a number spelled in another script takes: each digit of
// the longest the converter reads in three bytes, and more.
constexpr std::size_t MOST_NUMBER_BYTES = 4096;

// The character at `at`, an ASCII byte or a UTF-8 sequence, and its length.
char32_t character_at(std::string_view text, std::size_t at, std::size_t& length) {
  char32_t code_point = static_cast<unsigned char>(text[at]);
  length = code_point < 0x80 ? 1 : utf8_character(text.substr(at), code_point);
  if (length == 0) {
    length = 1;  // a byte of no character
  }
  return code_point;
}

// The code points of the zero of each script's decimal digits, the nine
// others following it.
constexpr char32_t DIGIT_ZEROS[] = {0x0660, 0x06F0, 0x07C0, 0x0966, 0x09E6, 0x0A66, 0x0AE6, 0x0B66,
                                    0x0BE6, 0x0C66, 0x0CE6, 0x0D66, 0x0DE6, 0x0E50, 0x0ED0, 0x0F20,
                                    0x1040, 0x1090, 0x17E0, 0x1810, 0x1946, 0x19D0, 0xA620, 0xA8D0,
                                    0xA900, 0xA9D0, 0xAA50, 0xABF0, 0xFF10};

// The digit a code point stands for in its script, or -1.
int digit_of(char32_t code_point) {
  for (const char32_t zero : DIGIT_ZEROS) {
    if (code_point >= zero && code_point < zero + 10) {
      return static_cast<int>(code_point - zero);
    }
  }
  return -1;
}

// Superscript digits and signs, as an exponent after "×10" shows them.
constexpr std::array<char32_t, 10> SUPERSCRIPT_DIGITS = {0x2070, 0x00B9, 0x00B2, 0x00B3, 0x2074,
                                                         0x2075, 0x2076, 0x2077, 0x2078, 0x2079};

int superscript_digit(char32_t code_point) {
  for (std::size_t k = 0; k < SUPERSCRIPT_DIGITS.size(); ++k) {
    if (SUPERSCRIPT_DIGITS[k] == code_point) {
      return static_cast<int>(k);
    }
  }
  return -1;
}

// The ASCII a code point of a number stands for, other than a digit: the
// fullwidth forms of the signs and the point, the Arabic decimal
// separator, superscript signs; or 0.
char ascii_mark(char32_t code_point) {
  switch (code_point) {
    case 0xFF0B:
    case 0x207A:
      return '+';
    case 0xFF0D:
    case 0x207B:
      return '-';
    case 0xFF0E:
    case 0x066B:
      return '.';
    case 0xFF0C:
      return ',';
    case 0xFF25:
      return 'E';
    case 0xFF45:
      return 'e';
    default:
      return 0;
  }
}

// The length of a multiplication sign before "10" at `at`: "×", "·", "⋅",
// "x", "X" or "*", or 0.
std::size_t times_sign_length(std::string_view text, std::size_t at) {
  if (std::string_view("\xC3\xC2\xE2xX*").find(text[at]) == std::string_view::npos) {
    return 0;
  }
  for (const std::string_view times :
       {std::string_view("\xC3\x97"), std::string_view("\xC2\xB7"), std::string_view("\xE2\x8B\x85"),
        std::string_view("x"), std::string_view("X"), std::string_view("*")}) {
    if (text.substr(at).starts_with(times)) {
      return times.size();
    }
  }
  return 0;
}

// Where `ascii` ends in "×10" and `text` goes on at `at` with its exponent
// ("^-3", "**3", "⁻³"), the exponent as "e-3"; else nothing.
std::optional<std::string> power_of_ten(std::string_view text, std::size_t at) {
  if (text.substr(at).starts_with("^")) {
    ++at;
  } else if (text.substr(at).starts_with("**")) {
    at += 2;
  }
  std::string exponent = "e";
  bool digits = false;
  while (at < text.size()) {
    std::size_t length = 0;
    const char32_t code_point = character_at(text, at, length);
    const int superscript = superscript_digit(code_point);
    const char mark = ascii_mark(code_point);
    if (code_point >= '0' && code_point <= '9') {
      exponent += static_cast<char>(code_point);
      digits = true;
    } else if (superscript >= 0) {
      exponent += static_cast<char>('0' + superscript);
      digits = true;
    } else if ((code_point == '+' || code_point == '-' || mark == '+' || mark == '-') && !digits &&
               exponent.size() == 1) {
      exponent += mark != 0 ? mark : static_cast<char>(code_point);
    } else {
      return std::nullopt;
    }
    at += length;
  }
  if (!digits) {
    return std::nullopt;
  }
  return exponent;
}

// Whether a character outside ASCII that is no digit may yet stand in a
// number another reading reads: a minus sign or a space as people type
// them.
bool may_stand_in_a_number(std::string_view character) {
  return std::find(std::begin(MINUS_LOOK_ALIKES), std::end(MINUS_LOOK_ALIKES), character) !=
             std::end(MINUS_LOOK_ALIKES) ||
         std::find(std::begin(SPACE_LOOK_ALIKES), std::end(SPACE_LOOK_ALIKES), character) !=
             std::end(SPACE_LOOK_ALIKES);
}

// Where a scale factor's exponent ends: at a space, a bracket or a mark
// that parts fields.
std::size_t factor_end(std::string_view text, std::size_t at) {
  const std::size_t end = text.find_first_of(" \t)],;|\"", at);
  return end == std::string_view::npos ? text.size() : end;
}

}  // namespace

std::optional<ScaleFactor> scale_factor_in(std::string_view line) {
  // Every spelling of one holds "10", or an E after its sign.
  if (line.find("10") == std::string_view::npos && line.find("1e") == std::string_view::npos &&
      line.find("1E") == std::string_view::npos) {
    return std::nullopt;
  }
  for (std::size_t at = 0; at < line.size(); ++at) {
    const std::size_t times = times_sign_length(line, at);
    // A sign that stands alone, or after a bracket: not "max10^3" nor "2x10".
    const bool after_a_word =
        at > 0 && std::string_view(" \t([").find(line[at - 1]) == std::string_view::npos;
    if (times == 0 || after_a_word) {
      continue;
    }
    std::size_t from = at + times;
    while (from < line.size() && line[from] == ' ') {
      ++from;
    }
    const std::size_t end = factor_end(line, from);
    // Ten and its exponent, or one and an E exponent.
    const std::string_view factor = line.substr(from, end - from);
    if (!factor.starts_with("10") && !factor.starts_with("1e") && !factor.starts_with("1E")) {
      continue;
    }
    const std::optional<std::string> exponent = power_of_ten(line.substr(0, end), from + 2);
    if (!exponent) {
      continue;
    }
    const std::string_view digits = std::string_view(*exponent).substr(1);
    int power = 0;
    for (const char c : digits) {
      if (c >= '0' && c <= '9') {
        power = std::min(power * 10 + (c - '0'), 1000);
      }
    }
    return ScaleFactor{at, end - at, digits.starts_with('-') ? -power : power};
  }
  return std::nullopt;
}

bool is_power_of_ten_exponent(std::string_view after) {
  std::string number = "1";
  number += after;
  const std::optional<std::string> ascii = ascii_spelling(number);
  return ascii && ascii->starts_with("1e");
}

std::optional<std::string> ascii_spelling(std::string_view field) {
  // Every other spelling has a byte outside ASCII, or a power written
  // with a caret or stars: a field of neither is looked at once. A field
  // longer than any number is none, however spelled.
  if (field.size() > MOST_NUMBER_BYTES || std::none_of(field.begin(), field.end(), [](char c) {
        return static_cast<unsigned char>(c) >= 0x80 || c == '^' || c == '*';
      })) {
    return std::nullopt;
  }
  std::string ascii;
  bool changed = false;
  for (std::size_t at = 0; at < field.size();) {
    std::size_t length = 0;
    const char32_t code_point = character_at(field, at, length);
    const std::size_t times = times_sign_length(field, at);
    if (times > 0 && !ascii.empty() && ascii.back() >= '0' && ascii.back() <= '9' &&
        field.substr(at + times).starts_with("10")) {
      if (const std::optional<std::string> exponent = power_of_ten(field, at + times + 2)) {
        return ascii + *exponent;
      }
    }
    const int digit = digit_of(code_point);
    const char mark = ascii_mark(code_point);
    if (digit >= 0) {
      ascii += static_cast<char>('0' + digit);
      changed = true;
    } else if (mark != 0) {
      ascii += mark;
      changed = true;
    } else if (code_point < 0x80
                   ? std::string_view("0123456789+-.,' eEdD").find(static_cast<char>(code_point)) !=
                         std::string_view::npos
                   : may_stand_in_a_number(field.substr(at, length))) {
      ascii.append(field.substr(at, length));
    } else {
      return std::nullopt;  // text, not a number: a file that is no table is not looked at further
    }
    at += length;
  }
  if (!changed) {
    return std::nullopt;
  }
  return ascii;
}
