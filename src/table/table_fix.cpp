#include "table/table_fix.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <ostream>
#include <vector>

#include "programs/command_line.hpp"
#include "table/diagnostics.hpp"
#include "convert/record_line_scanner.hpp"
#include "convert/table_input.hpp"
#include "dump/value_dump.hpp"
#include "convert/value_file.hpp"

namespace {

constexpr char CONTROL_Z = 26;
// A fixed line starts with the two characters the converter drops, so that
// none of its own is lost, and must be read whole: one read takes a line
// whole when at most LONGEST_LINE characters remain before its line feed,
// and the first line is read from its first character.
constexpr std::string_view LINE_START = "  ";
constexpr std::size_t LONGEST_LINE = LINE_BUFFER_SIZE - 2;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";

// The line with its look-alike spaces and minus signs made ASCII, counted.
std::string plain_line(std::string_view line, FixedTable& fixed) {
  std::string plain;
  for (std::size_t at = 0; at < line.size();) {
    const auto starts_with_one_of = [&](const auto& texts) {
      for (const std::string_view text : texts) {
        if (line.substr(at, text.size()) == text) {
          at += text.size();
          return true;
        }
      }
      return false;
    };
    if (starts_with_one_of(SPACE_LOOK_ALIKES)) {
      plain += ' ';
      ++fixed.spaces_made_plain;
    } else if (starts_with_one_of(MINUS_LOOK_ALIKES)) {
      plain += '-';
      ++fixed.minus_signs_made_plain;
    } else {
      plain += line[at++];
    }
  }
  return plain;
}

// A spreadsheet's quoted field: the text inside the quotes.
std::string_view unquoted(std::string_view field, FixedTable& fixed) {
  if (field.size() >= 2 && field.front() == '"' && field.back() == '"') {
    ++fixed.quoted_fields;
    return field.substr(1, field.size() - 2);
  }
  return field;
}

// Fields are parted by white space and commas; in a table with semicolons,
// as spreadsheets write one where the comma is the decimal point, by white
// space and semicolons.
bool is_separator(char c, bool decimal_commas) {
  return c == (decimal_commas ? ';' : ',') || (is_white_space(c) && c != '\n' && c != '\r');
}

bool same_letters(std::string_view text, std::string_view lower_case) {
  if (text.size() != lower_case.size()) {
    return false;
  }
  for (std::size_t k = 0; k < text.size(); ++k) {
    if ((text[k] | 0x20) != lower_case[k]) {
      return false;
    }
  }
  return true;
}

std::size_t skip_digits(std::string_view text, std::size_t at) {
  while (at < text.size() && is_digit(text[at])) {
    ++at;
  }
  return at;
}

// The power of ten of the first nonzero digit of `mantissa`, the exponent
// added: where a number too large or too small for binary32 lies.
long leading_power(std::string_view mantissa, long exponent) {
  const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
  long power = static_cast<long>(point) - 1;
  for (const char c : mantissa) {
    if (c == '.') {
      continue;
    }
    if (c != '0') {
      return power + exponent;
    }
    --power;
  }
  return 0;
}

// A field, and where it starts on its line.
struct Field {
  std::string_view text;
  long column;
};

struct Diagnostics {
  static constexpr const char* KINDS[] = {"field-count", "not-a-number", "zero-byte",
                                          "control-z",   "empty-field",  "text-line"};
  const std::string& name;
  std::size_t max_per_kind;
  bool show_source;
  bool colour;
  std::string text;
  long count = 0;
  std::array<std::size_t, std::size(KINDS)> per_kind{};

  // `source` is the table's line; `span`, how many of its bytes from the
  // column the error is about.
  void error(int kind, long line, long column, const std::string& message, std::string_view source,
             std::size_t span) {
    if (max_per_kind == 0 || per_kind[kind] < max_per_kind) {
      text += diagnostic_line(name + ":" + std::to_string(line) + ":" + std::to_string(column),
                              Severity::error, message, KINDS[kind], colour);
      if (show_source) {
        text += source_lines(line, source, byte_at_column(source, column), span, colour);
      }
    }
    ++per_kind[kind];
    ++count;
  }

  // Errors past the limit are counted, as the checker counts warnings.
  void note_those_not_shown() {
    for (std::size_t kind = 0; kind < per_kind.size(); ++kind) {
      if (max_per_kind > 0 && per_kind[kind] > max_per_kind) {
        text += diagnostic_line(name, Severity::note,
                                counted(per_kind[kind] - max_per_kind, "more error", "more errors") + " [" +
                                    KINDS[kind] + "] not shown (--max-warnings changes how many are)",
                                "", colour);
      }
    }
  }
};
enum {
  FIELD_COUNT_ERROR,
  NOT_A_NUMBER_ERROR,
  ZERO_BYTE_ERROR,
  CONTROL_Z_ERROR,
  EMPTY_FIELD_ERROR,
  TEXT_LINE_ERROR
};

std::string shortest_text(float value) {
  char text[32];
  return std::string(text, write_value_text(value, text, text + sizeof text));
}

// A Fortran number with its D exponent written as E, every digit kept.
std::string with_e_exponent(std::string_view text) {
  std::string written(text);
  const std::size_t marker = written.find_first_of("dD");
  if (marker != std::string::npos) {
    written[marker] = written[marker] == 'd' ? 'e' : 'E';
  }
  return written;
}

// The record line for these fields: each text kept where the converter
// reads all of it to the same value, a D exponent written as E where that
// is all it takes, otherwise the shortest text of that value; and made
// short enough to be read whole.
std::string fixed_line(const std::vector<Field>& fields, const std::array<float, FIELD_COUNT>& values,
                       FixedTable& fixed) {
  long& rewritten = fixed.numbers_rewritten;
  std::array<std::string, FIELD_COUNT> texts;
  for (int k = 0; k < FIELD_COUNT; ++k) {
    texts[k] = fields[k].text;
  }
  const auto assemble = [&texts] {
    std::string line(LINE_START);
    for (int k = 0; k < FIELD_COUNT; ++k) {
      line += texts[k];
      line += k + 1 < FIELD_COUNT ? ' ' : '\n';
    }
    return line;
  };
  std::string line = assemble();
  RecordLineReport report;
  scan_record_line(line, report);
  std::size_t start = LINE_START.size();
  for (int k = 0; k < FIELD_COUNT; ++k) {
    const std::size_t end = start + texts[k].size();
    const FieldReport& step = report[k];
    const bool read_as_written =
        step.found && step.number_start == start && step.number_end == end &&
        std::bit_cast<std::uint32_t>(step.value) == std::bit_cast<std::uint32_t>(values[k]);
    if (!read_as_written) {
      const std::string e_exponent = with_e_exponent(texts[k]);
      const auto converted = e_exponent != texts[k] && e_exponent.size() <= MAX_NUMBER_LENGTH
                                 ? parse_number(e_exponent)
                                 : std::nullopt;
      if (converted && std::bit_cast<std::uint32_t>(*converted) == std::bit_cast<std::uint32_t>(values[k]) &&
          e_exponent.find_first_not_of("0123456789+-.eE") == std::string::npos) {
        texts[k] = e_exponent;
        ++fixed.exponents_written_as_e;
      } else {
        texts[k] = shortest_text(values[k]);
        ++rewritten;
      }
    }
    start = end + 1;
  }
  line = assemble();
  // Long texts that fit on their own may still overflow one read together.
  while (line.size() - 1 > LONGEST_LINE) {
    int longest = 0;
    for (int k = 1; k < FIELD_COUNT; ++k) {
      longest = texts[k].size() > texts[longest].size() ? k : longest;
    }
    texts[longest] = shortest_text(values[longest]);
    ++rewritten;
    line = assemble();
  }
  return line;
}

}  // namespace

std::optional<float> read_as_written(std::string_view field) {
  bool negative = false;
  if (!field.empty() && (field[0] == '+' || field[0] == '-')) {
    negative = field[0] == '-';
    field.remove_prefix(1);
  }
  const float sign = negative ? -1.0F : 1.0F;
  if (same_letters(field, "inf") || same_letters(field, "infinity")) {
    return sign * std::numeric_limits<float>::infinity();
  }
  std::size_t at = skip_digits(field, 0);
  if (at < field.size() && field[at] == '.') {
    at = skip_digits(field, at + 1);
  }
  const std::string_view mantissa = field.substr(0, at);
  if (mantissa.find_first_of("0123456789") == std::string_view::npos) {
    return std::nullopt;
  }
  long exponent = 0;
  if (at < field.size() && ((field[at] | 0x20) == 'e' || (field[at] | 0x20) == 'd')) {
    bool negative_exponent = false;
    if (++at < field.size() && (field[at] == '+' || field[at] == '-')) {
      negative_exponent = field[at++] == '-';
    }
    constexpr long SATURATED = 1'000'000;  // far beyond any binary32
    for (; at < field.size() && is_digit(field[at]); ++at) {
      exponent = std::min(exponent * 10 + (field[at] - '0'), SATURATED);
    }
    exponent = negative_exponent ? -exponent : exponent;
  }
  if (at != field.size()) {
    return std::nullopt;
  }
  const std::string text = std::string(mantissa) + "e" + std::to_string(exponent);
  float value = 0.0F;
  if (std::from_chars(text.data(), text.data() + text.size(), value).ec == std::errc::result_out_of_range) {
    value = leading_power(mantissa, exponent) >= 0 ? std::numeric_limits<float>::infinity() : 0.0F;
  }
  return sign * value;
}

FixedTable fix_table_text(std::string_view table, const std::string& name, std::size_t max_errors,
                          bool show_source, bool colour) {
  FixedTable fixed;
  Diagnostics diagnostics{name, max_errors, show_source, colour, {}};
  // A control-Z as the file's last byte is the old end-of-file mark.
  if (!table.empty() && table.back() == CONTROL_Z) {
    table.remove_suffix(1);
  }
  if (table.starts_with(BYTE_ORDER_MARK)) {
    table.remove_prefix(BYTE_ORDER_MARK.size());
    fixed.byte_order_marks = 1;
  }
  const bool decimal_commas = table.find(';') != std::string_view::npos;
  long line_number = 1;
  for (std::size_t line_start = 0; line_start < table.size(); ++line_number) {
    std::size_t line_end = table.find_first_of("\r\n", line_start);
    line_end = std::min(line_end, table.size());
    const std::string_view raw = table.substr(line_start, line_end - line_start);
    std::string plain = plain_line(raw, fixed);
    if (decimal_commas) {
      std::replace(plain.begin(), plain.end(), ',', '.');
    }
    const std::string_view line = plain;
    line_start = line_end + (table.substr(line_end, 2) == "\r\n" ? 2 : 1);
    const bool before_first_record = fixed.record_lines == 0 && diagnostics.count == 0;
    // A zero byte or a control-Z within the table: what the person meant by
    // it is not known, so the line says no more than that.
    constexpr std::string_view UNREADABLE("\0\x1a", 2);
    if (const std::size_t at = line.find_first_of(UNREADABLE); at != std::string_view::npos) {
      const bool zero = line[at] == '\0';
      diagnostics.error(zero ? ZERO_BYTE_ERROR : CONTROL_Z_ERROR, line_number, display_column(line, at),
                        zero ? "zero byte" : "control-Z before the end of the file", raw, 1);
      continue;
    }
    const bool text_line = is_comment_line(line) || is_header_line(line);
    if (before_first_record && text_line) {
      ++fixed.lines_dropped;
      continue;
    }
    // Commas are counted in the lines kept: a dropped header's were no decimal commas.
    if (decimal_commas) {
      fixed.decimal_commas += static_cast<long>(std::count(raw.begin(), raw.end(), ','));
    }

    // The fields past the 13th are counted, not kept: a file of a million
    // fields on one line is no table, and keeps no million fields in memory.
    std::vector<Field> fields;
    std::size_t field_count = 0;
    // Two commas (or semicolons) with nothing but white space between them
    // part an empty cell, as a spreadsheet writes one.
    const char cell_separator = decimal_commas ? ';' : ',';
    struct EmptyCell {
      long column;
      std::size_t fields_before;
    };
    std::optional<EmptyCell> empty_cell;
    bool after_cell_separator = false;
    // Columns are counted along the line as it is walked, once.
    long column = 1;
    std::size_t column_at = 0;
    const auto column_of = [&](std::size_t offset) {
      column += display_column(line.substr(column_at, offset - column_at), offset - column_at) - 1;
      column_at = offset;
      return column;
    };
    for (std::size_t at = 0; at < line.size();) {
      if (is_separator(line[at], decimal_commas)) {
        if (line[at] == cell_separator) {
          if (after_cell_separator && !empty_cell) {
            empty_cell = {column_of(at), field_count};
          }
          after_cell_separator = true;
        }
        ++at;
        continue;
      }
      after_cell_separator = false;
      std::size_t end = at;
      while (end < line.size() && !is_separator(line[end], decimal_commas)) {
        ++end;
      }
      const std::string_view text = unquoted(line.substr(at, end - at), fixed);
      if (++field_count <= FIELD_COUNT + 1) {
        fields.push_back({text, column_of(at)});
      }
      at = end;
    }
    if (fields.empty()) {
      continue;  // a blank line: a person sees no record in it
    }
    if (empty_cell) {
      ++fixed.record_lines;
      diagnostics.error(EMPTY_FIELD_ERROR, line_number, empty_cell->column,
                        "field " + std::to_string(empty_cell->fields_before + 1) + " is empty", raw, 1);
      continue;
    }
    ++fixed.record_lines;
    // Below the first record, a comment or header may stand for a record
    // the person left out, so it is not dropped unasked.
    if (text_line) {
      diagnostics.error(
          TEXT_LINE_ERROR, line_number, fields.front().column,
          std::string(is_comment_line(line) ? "a comment line" : "a header line (no field is a number)") +
              " below the first record: --fix drops such lines only above it",
          raw, 1);
      continue;
    }
    if (field_count != FIELD_COUNT) {
      const long first_wrong = field_count > FIELD_COUNT ? fields[FIELD_COUNT].column : fields.front().column;
      diagnostics.error(FIELD_COUNT_ERROR, line_number, first_wrong,
                        counted(field_count, "field", "fields") + ", not " + std::to_string(FIELD_COUNT) +
                            " (three index fields and ten values)",
                        raw, field_count > FIELD_COUNT ? raw.size() : 1);
      continue;
    }
    std::array<float, FIELD_COUNT> values{};
    bool numbers = true;
    for (int k = 0; k < FIELD_COUNT; ++k) {
      const auto value = read_as_written(fields[k].text);
      if (!value || std::isnan(*value)) {
        diagnostics.error(
            NOT_A_NUMBER_ERROR, line_number, fields[k].column,
            "field " + std::to_string(k + 1) + " " + shown_start(fields[k].text) + " is not a number", raw,
            fields[k].text.size());
        numbers = false;
        continue;
      }
      values[k] = *value;
    }
    if (numbers && diagnostics.count == 0) {
      fixed.text += fixed_line(fields, values, fixed);
    }
  }
  diagnostics.note_those_not_shown();
  fixed.errors = std::move(diagnostics.text);
  fixed.error_count = diagnostics.count;
  return fixed;
}

std::string changes_made(const FixedTable& fixed) {
  const std::pair<long, std::string> changes[] = {
      {fixed.byte_order_marks,
       counted(fixed.byte_order_marks, "byte-order mark", "byte-order marks") + " removed"},
      {fixed.lines_dropped,
       counted(fixed.lines_dropped, "header or comment line", "header or comment lines") + " dropped"},
      {fixed.quoted_fields, counted(fixed.quoted_fields, "quoted field", "quoted fields") + " unquoted"},
      {fixed.spaces_made_plain,
       counted(fixed.spaces_made_plain, "space outside ASCII", "spaces outside ASCII") + " made a space"},
      {fixed.minus_signs_made_plain, counted(fixed.minus_signs_made_plain, "minus sign or dash outside ASCII",
                                             "minus signs or dashes outside ASCII") +
                                         " made '-'"},
      {fixed.decimal_commas,
       counted(fixed.decimal_commas, "decimal comma", "decimal commas") + " read as points"},
      {fixed.exponents_written_as_e, counted(fixed.exponents_written_as_e, "D exponent", "D exponents") +
                                         " written as E, every digit kept"},
  };
  std::string text;
  for (const auto& [count, words] : changes) {
    if (count > 0) {
      text += (text.empty() ? "" : ", ") + words;
    }
  }
  return text;
}

namespace {

// The table as it was stays beside it, under the name GNU tools give a
// backup, with the table's access; it is durable before the table is
// replaced, so that no moment leaves the table fixed and its backup lost.
int replace_table(const CheckOptions& options, std::string_view bytes, std::string_view fixed_text,
                  std::ostream& errors) {
  if (options.backup) {
    std::filesystem::path backup_path = options.table;
    backup_path += "~";
    ValueFile backup;
    if (open_backup_file(backup, backup_path, options.table)) {
      write_bytes(backup, bytes);
    }
    if (backup.error || !commit_value_file(backup)) {
      errors << CHECK_PROGRAM_NAME << ": " << operand_name(backup_path) << ": " << backup.error.message()
             << "\n";
      return 2;
    }
  }
  ValueFile stream;
  if (open_value_file(stream, options.table)) {
    write_bytes(stream, fixed_text);
  }
  if (stream.error || !commit_value_file(stream)) {
    errors << CHECK_PROGRAM_NAME << ": " << operand_name(options.table) << ": " << stream.error.message()
           << "\n";
    return 2;
  }
  return 0;
}

}  // namespace

int fix_table(const CheckOptions& options, std::ostream& out, std::ostream& errors, std::string& fixed_text) {
  const std::string name = operand_name(options.table);
  const bool to_standard_output = options.table == std::filesystem::path(STANDARD_INPUT_OPERAND);
  std::string bytes;
  if (const auto error = read_operand(options.table, std::numeric_limits<std::size_t>::max(), bytes)) {
    errors << CHECK_PROGRAM_NAME << ": " << name << ": " << error.message() << "\n";
    return 2;
  }
  const FixedTable fixed =
      fix_table_text(bytes, name, options.max_warnings, options.show_source, options.colour);
  // With "-" the table alone goes to standard output.
  std::ostream& report = to_standard_output ? errors : out;
  if (fixed.error_count > 0) {
    report << fixed.errors << name << ": " << counted(fixed.error_count, "error", "errors") << ": the table is not fixed, and left as it was\n";
    return finish_output(CHECK_PROGRAM, report, errors, 2);
  }
  if (to_standard_output) {
    out << fixed.text;
    if (const int status = finish_output(CHECK_PROGRAM, out, errors, 0)) {
      return status;
    }
  } else if (const int status = replace_table(options, bytes, fixed.text, errors)) {
    return status;
  }
  const std::string changes = changes_made(fixed);
  report << name << ": fixed: " << counted(fixed.record_lines, "record line", "record lines") << " written, "
         << counted(fixed.numbers_rewritten, "number", "numbers")
         << " rewritten as the shortest text of their value" << (changes.empty() ? "" : "; " + changes)
         << (options.backup && !to_standard_output ? "; the table as it was is in " + name + "~" : "")
         << "\n";
  fixed_text = fixed.text;
  return finish_output(CHECK_PROGRAM, report, errors, 0);
}
