// A field read as a number: the marks the table's dialect gives (decimal
// mark, thousands mark), signs as people type them, exponent letters as
// Fortran writes them, and the spellings of a missing value.
#include <algorithm>
#include <cmath>
#include <limits>

#include "convert/decimal_rounding.hpp"
#include "table/reading_parts.hpp"
#include "text/diagnostics.hpp"

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// ASCII letters only, whatever the locale; other bytes pass unchanged.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c | 0x20) : c; }

// Only the first text is lowered, so the second must be given in lower case or it never matches.
bool same_letters(std::string_view text, std::string_view lower_case) {
  return text.size() == lower_case.size() && std::equal(text.begin(), text.end(), lower_case.begin(),
                                                        [](char a, char b) { return lower(a) == b; });
}

bool starts_with_letters(std::string_view text, std::string_view lower_case) {
  return text.size() >= lower_case.size() && same_letters(text.substr(0, lower_case.size()), lower_case);
}

// Gives back `at` itself where no digit stands, so callers learn the number of digits from the
// difference.
std::size_t skip_digits(std::string_view text, std::size_t at) {
  while (at < text.size() && is_digit(text[at])) {
    ++at;
  }
  return at;
}

// The length of a minus sign outside ASCII at the start of `text`, or 0.
std::size_t look_alike_minus_length(std::string_view text) {
  for (const std::string_view minus : MINUS_LOOK_ALIKES) {
    if (text.starts_with(minus)) {
      return minus.size();
    }
  }
  return 0;
}

// How old C libraries print a NaN or an infinity: 1.#QNAN0, -1.#IND00,
// 1.#INF00E+000. Returns the word after "1.#", or nothing.
std::optional<std::string_view> old_library_word(std::string_view text) {
  if (!text.starts_with("1.#")) {
    return std::nullopt;
  }
  return text.substr(3);
}

// A missing value as programs spell one, or none.
Missing missing_spelling(std::string_view text) {
  // This comes first because the tests below read the first and last characters, and an empty text
  // would also pass as all asterisks.
  if (text.empty()) {
    return Missing::empty;
  }
  if (text == ".") {
    return Missing::lone_point;
  }
  if (text.find_first_not_of('*') == std::string_view::npos) {
    return Missing::asterisks;
  }
  // Covers cells such as #DIV/0!, #NAME? and #N/A; a lone # is not among them.
  if (text.front() == '#' && (text.back() == '!' || text.back() == '?' || same_letters(text, "#n/a"))) {
    return Missing::spreadsheet_error;
  }
  // A sign is allowed only before the words below, as in -nan or -1.#IND; a signed point or signed
  // asterisks are no missing value.
  std::string_view unsigned_text = text;
  if (unsigned_text.front() == '+' || unsigned_text.front() == '-') {
    unsigned_text.remove_prefix(1);
  }
  if (same_letters(unsigned_text, "na") || same_letters(unsigned_text, "n/a")) {
    return Missing::not_available;
  }
  // What follows the three letters is checked so that a word such as "nanometre" is not taken for
  // one, while NaN, NaNQ and nan(0x1) are.
  if (starts_with_letters(unsigned_text, "nan") &&
      (unsigned_text.size() == 3 || unsigned_text[3] == '(' || same_letters(unsigned_text, "nanq") ||
       same_letters(unsigned_text, "nans"))) {
    return Missing::not_a_number;
  }
  // Only the start of the word is compared, since digits may follow it. 1.#INF is left out here
  // because is_infinity reads it as a number.
  if (const auto word = old_library_word(unsigned_text)) {
    if (starts_with_letters(*word, "qnan") || starts_with_letters(*word, "snan") ||
        starts_with_letters(*word, "ind")) {
      return Missing::not_a_number;
    }
  }
  return Missing::none;
}

// Expects the sign to be taken off already.
bool is_infinity(std::string_view unsigned_text) {
  if (same_letters(unsigned_text, "inf") || same_letters(unsigned_text, "infinity")) {
    return true;
  }
  const auto word = old_library_word(unsigned_text);
  return word && starts_with_letters(*word, "inf");
}

}  // namespace

// Knows a decimal point but no decimal comma or thousands marks, which is how read_number spells
// its plain text. It also reads D exponents and infinities, and gives nothing unless the whole
// text is used up.
std::optional<float> read_as_written(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  const float sign = negative ? -1.0F : 1.0F;
  if (same_letters(text, "inf") || same_letters(text, "infinity")) {
    return sign * std::numeric_limits<float>::infinity();
  }
  std::size_t at = skip_digits(text, 0);
  if (at < text.size() && text[at] == '.') {
    at = skip_digits(text, at + 1);
  }
  const std::string_view mantissa = text.substr(0, at);
  // Digits on one side of the point are enough: .5 and 5. pass, a point alone does not.
  if (mantissa.find_first_of("0123456789") == std::string_view::npos) {
    return std::nullopt;
  }
  long exponent = 0;
  if (at < text.size() && (lower(text[at]) == 'e' || lower(text[at]) == 'd')) {
    bool negative_exponent = false;
    if (++at < text.size() && (text[at] == '+' || text[at] == '-')) {
      negative_exponent = text[at++] == '-';
    }
    constexpr long SATURATED = 1'000'000;  // far beyond any binary32
    for (; at < text.size() && is_digit(text[at]); ++at) {
      // Capping at every digit keeps the next step at 10,000,009 at most, so an exponent of any
      // length cannot overflow a long.
      exponent = std::min(exponent * 10 + (text[at] - '0'), SATURATED);
    }
    exponent = negative_exponent ? -exponent : exponent;
  }
  if (at != text.size()) {
    return std::nullopt;
  }
  // The sign is applied to the rounded magnitude, which also keeps it on a negative zero.
  return sign * nearest_binary32(mantissa, exponent);
}

std::string_view missing_name(Missing missing) {
  switch (missing) {
    case Missing::not_a_number:
      return "not a number (NaN)";
    case Missing::not_available:
      return "a missing value (NA)";
    case Missing::spreadsheet_error:
      return "a spreadsheet's error cell";
    case Missing::asterisks:
      return "Fortran's asterisks for a number too wide for its field";
    case Missing::lone_point:
      return "a lone point, a statistics package's missing value";
    case Missing::empty:
      return "an empty field";
    // With no default label, a compiler can warn when a new kind of missing value has no words
    // here.
    case Missing::none:
      break;
  }
  return "a value";
}

namespace {

// The kind stays `other` until the whole field has been used up, and `plain` is written only for a
// number. The flags are set along the way, so they mean something only where the kind is `number`.
FieldReading read_number(std::string_view field, char decimal_mark, std::string_view thousands_mark,
                         std::string* plain) {
  FieldReading reading;
  std::size_t at = 0;
  char sign = 0;  // none
  if (!field.empty() && (field[0] == '+' || field[0] == '-')) {
    sign = field[0];
    at = 1;
  } else if (const std::size_t minus = field.empty() || static_cast<unsigned char>(field[0]) < 0x80
                                           ? 0
                                           : look_alike_minus_length(field)) {
    // The look-alike becomes an ASCII minus, the only one the plain text ever carries.
    sign = '-';
    at = minus;
    reading.look_alike_minus = true;
  }
  // An infinity starts with its letter, or as old C libraries print it.
  if (at < field.size() && (lower(field[at]) == 'i' || field[at] == '1') && is_infinity(field.substr(at))) {
    // Tested before the digits, or 1.#INF would be read as a 1 with text left over. Each spelling
    // becomes "inf" after its sign, so -1.#INF00 gives -inf; plain_number_value and
    // scaled_number_text both look for that word.
    reading.kind = FieldKind::number;
    if (plain != nullptr) {
      plain->assign(sign != 0 ? 1 : 0, sign);
      plain->append("inf");
    }
    return reading;
  }
  const std::size_t integer_start = at;
  at = skip_digits(field, at);
  const std::size_t first_group = at - integer_start;
  // A thousands mark stands between groups of three digits, the first of
  // one to three: never at a number's start or end, never in its fraction.
  while (!thousands_mark.empty() && first_group > 0 && first_group <= 3 &&
         field.substr(at).starts_with(thousands_mark)) {
    const std::size_t group = at + thousands_mark.size();
    // Exactly three digits must follow each mark: 1,23 and 1,2345 are no numbers. After a first
    // group of four digits the loop is not entered, and the mark is left over for the length test
    // further down.
    if (skip_digits(field, group) != group + 3) {
      return reading;
    }
    reading.thousands_marks = true;
    at = group + 3;
  }
  const std::size_t integer_end = at;
  // A fraction that starts at `integer_end` means no decimal mark was found. With a mark it starts
  // one later, even in "5." where no digit follows, and the tests below tell the two apart by
  // this.
  std::size_t fraction_start = at;
  std::size_t fraction_end = at;
  if (at < field.size() && field[at] == decimal_mark) {
    fraction_start = at + 1;
    fraction_end = skip_digits(field, fraction_start);
    reading.decimal_comma = decimal_mark == ',';
    at = fraction_end;
  }
  if (integer_end == integer_start && fraction_end == fraction_start) {
    return reading;  // no digit
  }
  const std::size_t exponent_start = at;
  if (at < field.size() && (lower(field[at]) == 'e' || lower(field[at]) == 'd')) {
    reading.exponent_d = lower(field[at]) == 'd';
    ++at;
    if (at < field.size() && (field[at] == '+' || field[at] == '-')) {
      ++at;
    }
    at = skip_digits(field, at);
  }
  // Anything left over, such as a unit or a misplaced mark, makes the field no number.
  if (at != field.size()) {
    return reading;
  }
  reading.kind = FieldKind::number;
  // Most fields are spelt as the converter spells a number already.
  const bool own_spelling = !reading.look_alike_minus && !reading.thousands_marks &&
                            (fraction_start == integer_end || field[integer_end] == '.');
  if (plain != nullptr && own_spelling) {
    // The copy keeps a leading plus and a D exponent as they are, so readers of the plain text
    // must take both.
    plain->assign(field);
  } else if (plain != nullptr) {
    // With a comma as decimal mark and a point as thousands mark, 1.234,5 has its integer part in
    // bytes 0 to 4 and its fraction in byte 6: the digits 1234, a point and 5 give 1234.5.
    plain->assign(sign != 0 ? 1 : 0, sign);
    for (std::size_t k = integer_start; k < integer_end; ++k) {
      // Drops the thousands marks, of any length, since no byte of theirs is a digit.
      if (is_digit(field[k])) {
        *plain += field[k];
      }
    }
    if (fraction_start != integer_end) {
      *plain += '.';
      plain->append(field.substr(fraction_start, fraction_end - fraction_start));
    }
    // Copied from its letter on; where the field has no exponent this adds nothing.
    plain->append(field.substr(exponent_start));
  }
  return reading;
}

}  // namespace

FieldReading read_field(std::string_view field, char decimal_mark, std::string_view thousands_mark,
                        std::string* plain) {
  // Tried from the usual to the rare: a number, then a missing value, and only then the spelling
  // in ASCII, which builds a new string.
  FieldReading reading = read_number(field, decimal_mark, thousands_mark, plain);
  if (reading.kind == FieldKind::other) {
    reading.missing = missing_spelling(field);
    reading.kind = reading.missing == Missing::none ? FieldKind::other : FieldKind::missing;
  }
  if (reading.kind == FieldKind::other) {
    if (const std::optional<std::string> ascii = ascii_spelling(field)) {
      FieldReading spelled = read_number(*ascii, decimal_mark, thousands_mark, plain);
      // The ASCII spelling counts only if it is a number; otherwise the first reading stands and
      // `plain` is left as it was.
      if (spelled.kind == FieldKind::number) {
        spelled.other_spelling = true;
        return spelled;
      }
    }
  }
  return reading;
}

float plain_number_value(std::string_view plain) {
  // The converter's conversion gives the same nearest binary32, faster,
  // for a number in its own spelling that fits its longest.
  if (plain.size() <= MAX_NUMBER_LENGTH &&
      std::none_of(plain.begin(), plain.end(), [](char c) { return c == 'd' || c == 'D' || c == 'i'; })) {
    if (const std::optional<float> value = parse_number(plain)) {
      return *value;
    }
  }
  // Takes the longer texts, D exponents, infinities and whatever parse_number refuses. Text spelt
  // by read_field always has a value here; the zero is for any other text.
  return read_as_written(plain).value_or(0.0F);
}

// Only the exponent changes, so nothing is rounded: 1.5d3 with power -2 has exponent 3, loses "d3"
// and becomes 1.5e1.
std::string scaled_number_text(std::string plain, int power) {
  // An infinity is the same at any scale, and an exponent after "inf" could not be read back.
  if (power == 0 || plain.ends_with("inf")) {
    return plain;
  }
  const std::size_t marker = plain.find_first_of("eEdD");
  long exponent = 0;
  if (marker != std::string::npos) {
    // This view looks into `plain`, so the exponent has to be read to its end before the erase
    // below.
    std::string_view digits = std::string_view(plain).substr(marker + 1);
    const bool negative = digits.starts_with('-');
    if (digits.starts_with('+') || negative) {
      digits.remove_prefix(1);
    }
    constexpr long SATURATED = 1'000'000;  // far beyond any binary32
    for (const char c : digits) {
      // Each character is taken for a digit unchecked, which holds for text that read_field has
      // spelt.
      exponent = std::min(exponent * 10 + (c - '0'), SATURATED);
    }
    exponent = negative ? -exponent : exponent;
    plain.erase(marker);
  }
  plain += 'e';
  // The sum brings its own minus sign and needs no plus: 2.5 with power -3 becomes 2.5e-3.
  plain += std::to_string(exponent + power);
  return plain;
}

// The number is read again from its place in the text, so the dialect must still have the marks it
// was first read by. Only the spelling is wanted here, and its scale is applied last.
std::string plain_number_text(const TableReading& reading, const ReadNumber& number) {
  std::string plain;
  read_field(std::string_view(reading.text).substr(number.start, number.length), reading.dialect.decimal_mark,
             reading.dialect.thousands_mark, &plain);
  return scaled_number_text(std::move(plain), number.power);
}
