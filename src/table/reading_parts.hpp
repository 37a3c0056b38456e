// The reading's stages, each in a file of its own: the table's encoding
// undone, its layout found, a line parted into fields, a field's text read
// as a number under a dialect's marks, a pass of a dialect over the lines
// and its score, the candidate dialects, the dialect in words, and places
// in the text mapped back to the table's bytes.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "table/reading.hpp"

// The table's characters in UTF-8: `text`, the table's own bytes where they
// are UTF-8, else `decoded`, read stretch by stretch, each in its encoding.
struct DecodedText {
  bool transcoded = false;
  std::string decoded;
  std::string_view text;
  std::size_t mark_length = 0;
  Encoding encoding = Encoding::utf8;
  std::vector<EncodedStretch> stretches;  // where transcoded: the first from the text's start
  long later_byte_order_marks = 0;        // UTF-16's, at the start of a stretch, not read as text
  std::string_view not_a_table;           // "a gzip-compressed file", ...: the bytes are no table
};

DecodedText decode_table(std::string_view bytes);

// What a field is under a dialect's marks.
enum class FieldKind : std::uint8_t { number, missing, other };

struct FieldReading {
  FieldKind kind = FieldKind::other;
  Missing missing = Missing::none;
  bool look_alike_minus = false;
  bool decimal_comma = false;
  bool thousands_marks = false;
  bool exponent_d = false;
  bool other_spelling = false;  // digits of another script, or an exponent as a power of ten
};

// `field` with the digits of other scripts and an exponent written as a
// power of ten ("×10^-3", "·10⁻³") in ASCII, or nothing where it has
// neither.
std::optional<std::string> ascii_spelling(std::string_view field);

// A scale factor a line names as a power of ten ("×10⁻³", "(x10^3)",
// "*10**-3", "×1e-3"), as programs print one above the columns it scales:
// where it stands in the line, and its power.
struct ScaleFactor {
  std::size_t start;
  std::size_t length;
  int power;
};
std::optional<ScaleFactor> scale_factor_in(std::string_view line);

// Reads `field` by the marks; where `plain` is given and the field is a
// number, it gets the number's text as the converter's rules spell it.
FieldReading read_field(std::string_view field, char decimal_mark, std::string_view thousands_mark,
                        std::string* plain);

// The text a table writes around its numbers, learnt from its first
// lines: for each column, each text seen before and after its numbers on
// more than one line, and the power of ten a text after the number scales
// it by where the column's texts leave no doubt of it.
struct Affix {
  std::string before;
  std::string after;
  int power = 0;
};
// A scale every field of a column shows, which may be the unit's own or
// not: "12.5%" is 12.5 or 0.125.
struct ScaleInDoubt {
  int power = 0;
  std::string name;  // "percent sign"
  std::string letters;
};
struct ColumnAffixes {
  std::vector<Affix> affixes;
  std::optional<ScaleInDoubt> scale_in_doubt;
};
struct AffixRules {
  std::vector<ColumnAffixes> columns;  // from the first after a row label
  std::string words;                   // "text around numbers ("[" before, "]" after)"
};

// The rules for the text around the numbers of `dialect`'s record lines
// among the first `lines` lines, or none where they have none.
std::shared_ptr<const AffixRules> learn_affixes(std::string_view text,
                                                const std::vector<std::uint32_t>& line_starts,
                                                const Dialect& dialect, std::size_t lines);

// Where a field's number stands inside it, and the power of ten its text
// scales it by, where the column's rules allow the text around it.
struct AffixedNumber {
  std::size_t start;
  std::size_t end;
  int power;
};
std::optional<AffixedNumber> affixed_number(std::string_view field, const ColumnAffixes& column,
                                            const Dialect& dialect);

// The value of a number's plain text, as read_field spells it.
float plain_number_value(std::string_view plain);

// A number's plain text scaled by a power of ten, every digit kept.
std::string scaled_number_text(std::string plain, int power);

// Where each line of `text` starts, and its end; its CR LF and lone CR
// line ends are counted in `counts`.
std::vector<std::uint32_t> line_starts_of(std::string_view text, ReadingCounts& counts);

// Line `line` (from 1) of `text` by its line starts, without its line end.
// Inline: a pass asks it for every line.
inline std::string_view line_without_end(std::string_view text, const std::vector<std::uint32_t>& line_starts,
                                         std::uint32_t line) {
  const std::size_t begin = line_starts[line - 1];
  std::size_t end = line_starts[line];
  while (end > begin && (text[end - 1] == '\n' || text[end - 1] == '\r')) {
    --end;
  }
  return text.substr(begin, end - begin);
}

// Where each field of a fixed-width table ends, from the line's start: the
// columns where a field ends on more than half the sample's lines. Where
// two Fortran numbers touch, the first ends where a sign follows a digit.
std::vector<std::uint32_t> fixed_widths(std::string_view text, const std::vector<std::uint32_t>& starts,
                                        std::size_t lines);

// A field's place in the reading's text, its quotes taken off.
struct Field {
  std::uint32_t start;
  std::uint32_t end;
  bool quoted;
};

// A space between fields, or 0: white space, or a space outside ASCII
// other than the table's thousands mark.
std::size_t space_length(std::string_view text, std::size_t at, std::string_view thousands_mark);

// Parts one line of the text at a time into fields by the dialect.
struct Splitter {
  std::string_view text;
  const Dialect& dialect;
  bool more_fields = false;  // the last line split had more than MOST_FIELDS

  std::size_t space_at(std::size_t at, std::size_t end) const;

  // The end of a quoted field's closing quote from `at`, its opening quote,
  // where two quotes stand for one; or `at` where it has none.
  std::size_t closing_quote(std::size_t at, std::size_t end) const;

  std::size_t trimmed_start(std::size_t at, std::size_t end) const;
  std::size_t trimmed_end(std::size_t start, std::size_t end) const;

  // A field from `start` to `end`, its quotes taken off where it has them.
  void add(std::size_t start, std::size_t end, std::vector<Field>& fields) const;

  // Whether the `length` bytes at `at` stand where a thousands mark would,
  // between one to three digits and three: there neither a comma among
  // white space nor a space outside ASCII parts fields, for a number is
  // never cut in two.
  bool stands_as_thousands_mark(std::size_t at, std::size_t length, std::size_t end) const;

  bool is_comma_separator(std::size_t at, std::size_t end) const;

  void by_white_space(std::size_t begin, std::size_t end, std::vector<Field>& fields);

  void by_character(char separator, std::size_t begin, std::size_t end, std::vector<Field>& fields);

  // Fields by the table's widths. A cut between two characters other than
  // spaces is taken only before a sign, where one Fortran number ends and
  // the next begins, or beside the asterisks Fortran fills a field with
  // when a number is too wide for it: no number is cut in two. Returns
  // false where a line's text does not fit the widths.
  bool by_width(std::size_t begin, std::size_t end, std::vector<Field>& fields);

  bool split(std::size_t begin, std::size_t end, std::vector<Field>& fields);
};

// What one reading of the lines gave.
struct Score {
  long walking = 0;  // records whose index fields name the grid point after the last record's, or before
  long records = 0;  // records read whole, missing values named
  long problems = 0;
  long footer_lines = 0;   // text lines after the last record, which another reading may read as records
  long fitting_lines = 0;  // with as many fields as a record line has, numbers or not
  long longer_lines = 0;   // with more, numbers or not
  std::uint64_t spans = 14695981039346656037ULL;  // a hash of every number's place
  std::map<int, long> field_counts;               // of record lines, for a column count to try

  bool operator<(const Score& other) const {
    if (walking != other.walking) {
      return walking < other.walking;
    }
    if (records != other.records) {
      return records < other.records;
    }
    return problems > other.problems;
  }
  bool ties(const Score& other) const { return !(*this < other) && !(other < *this); }
};

// One pass of a dialect over the first `line_count` lines. With `reading`,
// its records, problems and counts are kept there, and the pass ends with
// the line that completes `record_limit` records.
Score run_pass(std::string_view text, const std::vector<std::uint32_t>& line_starts, const Dialect& dialect,
               TableReading* reading, std::size_t line_count, std::size_t record_limit = SIZE_MAX);

// The dialects to try: each separator, mark and layout the table's
// characters make possible.
std::vector<Dialect> candidates(std::string_view text, const std::vector<std::uint32_t>& fixed);

// How far a dialect is from the plainest reading: of two that read the
// table alike, the plainer is told.
// Each column dropped counts as one.
int features(const Dialect& dialect);

// A number's value as a message shows it, or why it has none.
std::string value_text(const ReadNumber& number);

// The dialect in words, parted by commas; with `with_counts`, what the
// reading counted too (quoted fields, header lines, ...).
// With `converters_own`, the words for what the converter reads too (fields
// parted by white space, a decimal point) are among them.
std::string dialect_words(const Dialect& dialect, const ReadingCounts& counts, bool with_counts,
                          bool converters_own = true);

// Where each line starts in the table's bytes, for a text decoded from them
// stretch by stretch.
std::vector<std::uint32_t> line_origins_of(std::string_view text, const std::vector<std::uint32_t>& starts,
                                           const std::vector<EncodedStretch>& stretches);

// Where the table's encoding changes, by line, for a text decoded stretch
// by stretch: each stretch after the first whose encoding is not the one
// before it.
std::vector<EncodingChange> encoding_changes(const std::vector<EncodedStretch>& stretches,
                                             const std::vector<std::uint32_t>& line_starts);
