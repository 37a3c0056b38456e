// The reading: a table's bytes read as a person reads them. The dialect
// (encoding, separators, quoting, decimal and thousands marks, row labels,
// wrapped records, fixed-width fields, header, comment and footer lines) is
// decided once for the whole table: candidate readings are scored on its
// first lines and the best confirmed on all of them. The checker and the
// fixer stand on it; neither derives a dialect rule of its own.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "convert/record_line_scanner.hpp"

// A number as a person writes it alone: a decimal number with an optional
// sign, point and exponent (e, E, d or D, as Fortran writes it), of any
// length, or inf or infinity in any case. Returns its nearest binary32
// value, or nothing when the text is no such number.
std::optional<float> read_as_written(std::string_view text);

enum class Encoding : std::uint8_t {
  utf8,
  utf8_with_mark,
  utf16_little_endian,
  utf16_big_endian,
  windows_1252
};

// How fields are parted: runs of white space (look-alike spaces too); white
// space and commas that stand beside white space or at a line's ends; or one
// character, around which white space is trimmed.
// `white_space_commas_and_semicolons`: a table pieced together from files
// that part fields each their own way, a line by tabs, the next by
// semicolons.
enum class Separator : std::uint8_t {
  white_space,
  white_space_and_commas,
  comma,
  semicolon,
  tab,
  bar,
  white_space_commas_and_semicolons
};

struct AffixRules;

// Where a table pieced together from files of other encodings changes
// encoding: from line `line` (from 1) on.
struct EncodingChange {
  std::uint32_t line;
  Encoding encoding;
};

struct Dialect {
  Encoding encoding = Encoding::utf8;           // of the table's first lines
  std::vector<EncodingChange> later_encodings;  // where it changes
  Separator separator = Separator::white_space;
  char decimal_mark = '.';
  std::string_view thousands_mark;            // empty: none; else its UTF-8 text
  bool row_labels = false;                    // the first field of each record line is a label
  bool wrapped = false;                       // a record goes on over lines until it has its fields
  int columns = FIELD_COUNT;                  // fields a record line holds; those after the 13th are dropped
  std::vector<std::uint32_t> field_ends;      // fixed-width fields: where each ends, from the line's start
  std::shared_ptr<const AffixRules> affixes;  // the text a column writes around its numbers; none: no text
};

// Why a value is missing, by how the table spells it.
enum class Missing : std::uint8_t {
  none,
  not_a_number,
  not_available,
  spreadsheet_error,
  asterisks,
  lone_point,
  empty
};

// "not a number (NaN)", "a spreadsheet error cell", ...
std::string_view missing_name(Missing missing);

// One of a record's numbers: where it stands in the reading's text, and its
// value or why it has none.
struct ReadNumber {
  std::uint32_t start = 0;
  std::uint32_t length = 0;
  std::uint32_t line = 0;  // from 1
  float value = 0.0F;
  Missing missing = Missing::none;
  std::int16_t power = 0;  // of ten, that the text after the number scales it by ("mV": -3)
};
using ReadRecord = std::array<ReadNumber, FIELD_COUNT>;

enum class ReadingProblemKind : std::uint8_t {
  field_count,
  not_a_number,
  zero_byte,
  control_z,
  missing_value,
  empty_field,
  text_line,
  not_a_table,
  ambiguous,
};

// The short name shown after each kind's message, in the kinds' order.
inline constexpr std::string_view READING_PROBLEM_NAMES[] = {
    "field-count", "not-a-number", "zero-byte",   "control-z", "missing-value",
    "empty-field", "text-line",    "not-a-table", "ambiguous",
};
inline constexpr std::size_t READING_PROBLEM_KIND_COUNT = std::size(READING_PROBLEM_NAMES);
static_assert(READING_PROBLEM_KIND_COUNT == static_cast<std::size_t>(ReadingProblemKind::ambiguous) + 1,
              "a name for every kind of reading problem");

struct ReadingProblem {
  ReadingProblemKind kind;
  std::uint32_t line = 0;   // 0: the table as a whole
  std::uint32_t start = 0;  // in the reading's text
  std::uint32_t length = 1;
  std::string message;
};

// What a reading did besides parting fields, for the fixer's summary.
struct ReadingCounts {
  long header_lines = 0;  // text lines above the first record
  long comment_lines = 0;
  long footer_lines = 0;  // text lines after the last record
  long blank_lines = 0;
  long quoted_fields = 0;
  long look_alike_spaces = 0;  // spaces outside ASCII between fields
  long look_alike_minus_signs = 0;
  long decimal_commas = 0;
  long thousands_marks = 0;
  long row_labels = 0;
  long columns_dropped = 0;  // fields after the 13th
  long wrapped_records = 0;  // records over more than one line
  long most_lines_per_record = 1;
  long exponent_d = 0;
  long affixed_numbers = 0;  // with text around them
  long scaled_numbers = 0;   // by a metric prefix or a percent sign
  long other_spellings = 0;  // digits of another script, or an exponent as a power of ten
  long line_ends_crlf = 0;
  long line_ends_cr = 0;
  long later_byte_order_marks = 0;  // UTF-16's, where a file was joined on, not read as text
};

// A stretch of the table in one encoding: read into the reading's text from
// `start` on, from byte `origin` of the table on.
struct EncodedStretch {
  std::uint32_t start;
  std::uint32_t origin;
  Encoding encoding;
};

struct TableReading {
  // The table's characters in UTF-8, its encoding undone: a view of the
  // table's bytes, which outlive the reading, where they are UTF-8, else
  // of `decoded`, which stays where it is when the reading is moved.
  std::unique_ptr<const std::string> decoded;
  std::string_view text;
  std::size_t mark_length = 0;  // of the byte-order mark before the text
  // Where each line starts in the table's bytes, where its encoding was
  // undone; empty where the text is the table's own bytes after the mark.
  std::vector<std::uint32_t> line_origins;
  std::vector<EncodedStretch> stretches;   // where the encoding was undone: the first from the text's start
  std::vector<std::uint32_t> line_starts;  // of each line in `text`, and its end
  Dialect dialect;
  std::string description;  // "read as: ..."
  std::vector<ReadRecord> records;
  // The lines the records were read from: all of them, or those up to the
  // line that ends the last record where the reading kept no more.
  std::uint32_t lines_read = 0;
  std::vector<ReadingProblem> problems;                           // the first of each kind
  std::array<long, READING_PROBLEM_KIND_COUNT> problem_counts{};  // of each kind, all of them
  ReadingCounts counts;
};

// The reading of `bytes`, which must outlive it. With `record_limit`, the
// reading ends with the line that completes that many records: the lines
// after it are neither read nor counted, though they weigh in the choice of
// dialect.
TableReading read_table(std::string_view bytes, std::size_t record_limit = SIZE_MAX);

// "read as: ..." for a table the converter reads as written, every line
// thirteen plain numbers parted by white space: the reading of such a
// table is the converter's own.
std::string plain_reading_description();

// What of the reading's dialect the converter does not share, in its
// words ("comma-separated, quoted, decimal comma ','"): the cause where the
// converter reads a table otherwise; empty for the converter's own layout.
// Columns after the 13th, which the converter ignores too, are left out.
std::string features_the_converter_lacks(const TableReading& reading);

// How the text after a number scales it, as the reading reads it:
// "metric prefix "m" scales the number by 1e-3"; empty where it cannot.
std::string scale_named_by(std::string_view after);

// Whether `after`, the text after a number, is its exponent written as a
// power of ten: "×10^-3", "·10⁻³", "*10**3".
bool is_power_of_ten_exponent(std::string_view after);

// Line `line` (from 1) of the reading's text, without its line end.
std::string_view reading_line(const TableReading& reading, std::uint32_t line);

// The offset in the table's bytes of byte `offset` of the reading's text.
std::size_t original_offset(const TableReading& reading, std::size_t offset);

// A number's text as the converter's number rules spell it: ASCII minus,
// decimal point, no thousands mark; "inf" for an infinity.
std::string plain_number_text(const TableReading& reading, const ReadNumber& number);
