#include "table/field_check.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <span>

#include "convert/grid_check.hpp"
#include "table/line_kinds.hpp"
#include "table/reading.hpp"
#include "text/diagnostics.hpp"

namespace {

bool starts_with_one_of(std::string_view text, std::span<const std::string_view> characters) {
  return std::any_of(characters.begin(), characters.end(),
                     [&](std::string_view character) { return text.starts_with(character); });
}

// What a character that looks like a space or a minus sign at the start of
// `text` did, and that --fix mends it.
std::string look_alike_hint(std::string_view text) {
  if (starts_with_one_of(text, MINUS_LOOK_ALIKES)) {
    return "; it is not the minus sign the converter reads (garvo-check --fix writes -)";
  }
  if (starts_with_one_of(text, SPACE_LOOK_ALIKES)) {
    return "; it is not the space that parts fields (garvo-check --fix makes it a space)";
  }
  return "";
}

// The cause where the table is read otherwise than the converter reads it.
std::string reading_hint(std::string_view reading_features) {
  // Callers test that `reading_features` is not empty first; with an empty one the sentence would
  // name no reading.
  return "; the table is read as " + std::string(reading_features) +
         ", not as the converter reads it (garvo-check --fix rewrites it as the converter reads it)";
}

// Why text follows a number, where its first characters tell: the table's
// reading where the text parts fields or marks a decimal by it, Fortran's D
// exponent, or a look-alike character.
std::string text_after_number_hint(std::string_view rest, const RecordLineContext& context) {
  const bool marks_or_parts = std::string_view(",;\"'|").find(rest[0]) != std::string_view::npos ||
                              (!context.thousands_mark.empty() && rest.starts_with(context.thousands_mark));
  if (marks_or_parts && !context.reading_features.empty()) {
    return reading_hint(context.reading_features);
  }
  if (context.scaled_numbers) {
    if (const std::string scale = scale_named_by(rest); !scale.empty()) {
      return ", whose " + scale + " as the table is read (" + std::string(context.reading_features) + ")";
    }
  }
  if (is_power_of_ten_exponent(rest)) {
    return "; the converter reads no exponent written as a power of ten (garvo-check --fix writes it with an "
           "E)";
  }
  // Fortran's double precision exponent, as in 1.234567890123456D+00.
  if ((rest[0] == 'D' || rest[0] == 'd') && rest.size() > 1 &&
      (rest[1] == '+' || rest[1] == '-' || (rest[1] >= '0' && rest[1] <= '9'))) {
    return "; the converter reads no D exponent (garvo-check --fix writes it as E, every digit kept)";
  }
  return look_alike_hint(rest);
}

// The value a text ignored after a number changes, from 0, where it can
// change no other: it holds no digit, so no number of a later field is
// lost with it; -1 where it may.
int value_alone(std::string_view ignored, int field) {
  return field >= LEADING_FIELD_COUNT && ignored.find_first_of("0123456789") == std::string_view::npos
             ? field - LEADING_FIELD_COUNT
             : -1;
}

// Nine significant digits are enough to tell any two binary32 values apart, so 0.1 is shown as
// 0.100000001, the value really held. Such a text is far shorter than the 32 bytes given.
std::string number_text(float value) {
  if (std::isinf(value)) {
    return value < 0 ? "-infinity" : "infinity";
  }
  char text[32];
  const int length = std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
  return std::string(text, static_cast<std::size_t>(length));
}

// Stops at the exponent, whose digits do not make a number nonzero: "0.00E+05" gives false,
// "1E-60" gives true.
bool has_nonzero_digit(std::string_view number) {
  for (const char c : number) {
    if (c == 'e' || c == 'E') {
      return false;
    }
    if (c >= '1' && c <= '9') {
      return true;
    }
  }
  return false;
}

class FieldChecker {
 public:
  FieldChecker(const RecordLineContext& context, FieldFindings& findings)
      : context_(context), findings_(findings) {}

  void check(const RecordLineReport& fields) {
    findings_.text_line = is_text_line(context_.line);
    if (!findings_.text_line) {
      check_fields(context_.line, fields);
    }
  }

 private:
  void warn(CheckKind kind, std::size_t offset, std::string message, std::size_t span = 1, int value = -1) {
    findings_.warnings.push_back({kind, offset, std::move(message), span, value});
  }

  // A finding on a field, worded only where it may matter: a table read as
  // meant gives one on every field of its record lines, and most are only
  // counted. `names_its_record`: its words name the record.
  template <typename Words>
  void warn_on_field(CheckKind kind, std::size_t offset, const Words& words, std::size_t span, int value,
                     bool names_its_record) {
    if (context_.matters && !context_.matters(kind, value)) {
      findings_.warnings.push_back({kind, offset, std::string(), span, value, true});
      return;
    }
    if (names_its_record) {
      warn_naming_record(kind, offset, words, span, value);
    } else {
      warn(kind, offset, words(), span, value);
    }
  }

  // A warning whose words name its record is alike no other line's: past
  // those shown of its kind, it is counted without them.
  template <typename Words>
  void warn_naming_record(CheckKind kind, std::size_t offset, const Words& words, std::size_t span = 1,
                          int value = -1) {
    if (context_.shown && !context_.shown(kind)) {
      findings_.warnings.push_back({kind, offset, std::string(), span, value, false, true});
      return;
    }
    warn(kind, offset, words(), span, value);
  }

  // The value that stands in for value field `field` that gave nothing.
  std::string stand_in(const RecordLineReport& fields, int field) const {
    // The search runs back through the leading fields too, so where field 4 gives nothing and
    // field 3 reads 7, the 7 of field 3 is named.
    for (int earlier = field - 1; earlier >= 0; --earlier) {
      if (fields[earlier].found) {
        return number_text(fields[earlier].value) + ", the value of field " + std::to_string(earlier + 1) +
               " (column " + std::to_string(context_.column(fields[earlier].number_start)) + ")";
      }
    }
    return "1, the value of a line before any field gives a number";
  }

  // A line feed alone counts as missing, but other white space does not: a field holding just a
  // tab is present and is handled as a white space field.
  static bool field_missing(std::string_view line, const FieldReport& field) {
    const std::string_view text = line.substr(field.start, field.end - field.start);
    return text.empty() || text == "\n";
  }

  // A comment or a header line, read as a record line: one warning says so,
  // in place of one for each of its fields.
  bool is_text_line(std::string_view line) {
    // Only spaces are skipped, so a comment indented by a tab is marked from the tab.
    const std::size_t first = line.find_first_not_of(' ');
    const bool comment = is_comment_line(line);
    // The comment test has to stand beside the header test, since "# 1 2 3" has pieces that start
    // numbers and is no header. An empty line is neither, and goes on to be reported for its
    // missing fields.
    if (!comment && !is_header_line(line)) {
      return false;
    }
    warn(CheckKind::text_line, (first == std::string_view::npos ? 0 : first),
         std::string(comment ? "a comment line" : "a header line: no field is a number") + ", read as " +
             record_name(context_.record) +
             (context_.after_a_record
                  ? " (delete it, or move it above the first record, where garvo-check --fix drops it)"
                  : " (garvo-check --fix drops comment and header lines above the first record)"));
    return true;
  }

  void check_fields(std::string_view line, const RecordLineReport& fields) {
    for (int field = 0; field < FIELD_COUNT; ++field) {
      const FieldReport& report = fields[field];
      const bool value_field = field >= LEADING_FIELD_COUNT;
      if (field_missing(line, report)) {
        // Every later field is missing too: the line has `field` fields.
        const int first_value = std::max(field, LEADING_FIELD_COUNT);
        // The line ends at its line feed, as an editor shows it.
        const std::size_t end = line.ends_with('\n') ? line.size() - 1 : line.size();
        warn_naming_record(CheckKind::missing_fields, std::min(report.start, end), [&] {
          return "only " + std::to_string(field) + " of " + std::to_string(FIELD_COUNT) + " fields: " +
                 (first_value + 1 == FIELD_COUNT
                      ? "value " + std::to_string(VALUE_FIELD_COUNT) + " of " + record_name(context_.record) +
                            " is "
                      : "values " + std::to_string(first_value - LEADING_FIELD_COUNT + 1) + " to " +
                            std::to_string(VALUE_FIELD_COUNT) + " of " + record_name(context_.record) +
                            " are ") +
                 stand_in(fields, first_value) +
                 (context_.reading_features.empty() ? "" : reading_hint(context_.reading_features));
        });
        return;
      }
      if (!report.found) {
        if (value_field) {
          const std::string_view text = line.substr(report.start, report.end - report.start);
          warn_on_field(
              CheckKind::no_number, report.start,
              [&] {
                return "field " + std::to_string(field + 1) + " " + shown_start(text) +
                       " gives no number: value " + std::to_string(field - LEADING_FIELD_COUNT + 1) + " of " +
                       record_name(context_.record) + " is " + stand_in(fields, field) +
                       (text.starts_with('"')
                            ? "; the converter reads no quotes (garvo-check --fix unquotes fields)"
                            : "") +
                       look_alike_hint(text);
              },
              text.size(), field - LEADING_FIELD_COUNT, true);
        }
        continue;
      }
      if (report.number_start >= report.end) {
        warn(CheckKind::white_space_field, (report.start),
             "field " + std::to_string(field + 1) + " is white space alone: it reads the number " +
                 number_text(report.value) +
                 " of the next field, which is then read again, and every later value "
                 "moves one place on");
        continue;
      }
      if (!check_number(line, report, value_field)) {
        check_rest_of_field(line, report, field);
      }
    }
    const std::size_t after_last = fields[FIELD_COUNT - 1].end;
    std::string_view rest = line.substr(after_last);
    rest.remove_prefix(std::min(rest.find_first_not_of(' '), rest.size()));
    if (!rest.empty() && rest != "\n") {
      warn(CheckKind::extra_fields, (line.size() - rest.size()),
           "fields after the " + std::to_string(FIELD_COUNT) + "th are ignored: " + shown_start(rest),
           rest.size());
    }
  }

  // Returns whether the number was cut, which makes the rest of its field
  // no news.
  bool check_number(std::string_view line, const FieldReport& report, bool value_field) {
    const std::string_view number = line.substr(report.number_start, report.number_end - report.number_start);
    // The limit leaves the sign out: a minus and 349 digits make 350 characters, and still count
    // as 349.
    const std::size_t sign = number.front() == '+' || number.front() == '-' ? 1 : 0;
    // Reaching the limit is not enough: a number of exactly that length which ends its field, or
    // is followed by the line feed, lost nothing.
    const bool cut = number.size() - sign == MAX_NUMBER_LENGTH && report.number_end < report.end &&
                     line[report.number_end] != '\n';
    if (cut) {
      warn(CheckKind::number_cut, (report.number_end),
           "number cut after " + std::to_string(MAX_NUMBER_LENGTH) +
               " characters: the rest of the field is ignored");
    }
    // Values of leading fields are not tested for range.
    if (value_field && std::isinf(report.value)) {
      warn(CheckKind::out_of_range, (report.number_start),
           "number " + shown_start(number) + " is beyond the binary32 range: it becomes " +
               (report.value < 0 ? "-infinity" : "infinity"),
           number.size());
    } else if (value_field && report.value == 0.0F && has_nonzero_digit(number)) {
      // A zero is reported only if a nonzero digit was written, so "0.0" passes and "1E-60" does
      // not. The sign bit is asked because -0 compares equal to 0.
      warn(CheckKind::out_of_range, (report.number_start),
           "number " + shown_start(number) + " is below the binary32 range: it becomes " +
               (std::signbit(report.value) ? "-0" : "0"),
           number.size());
    }
    return cut;
  }

  void check_rest_of_field(std::string_view line, const FieldReport& report, int field) {
    const std::string_view rest = text_after_number(line, report);
    if (rest.empty()) {
      return;
    }
    if (rest.find_first_not_of('\r') == std::string_view::npos) {
      return;  // a lone carriage return, told of on its own
    }
    if (is_white_space(rest.front())) {
      warn_on_field(
          CheckKind::white_space_separator, report.number_end,
          [&] {
            return "only spaces separate fields: " + shown_start(rest) +
                   " after the number is part of its field, and ignored";
          },
          rest.size(), -1, false);
    } else {
      warn_on_field(
          CheckKind::text_after_number, report.number_end,
          [&] {
            return "text after the number is ignored: " + shown_start(rest) +
                   text_after_number_hint(rest, context_);
          },
          rest.size(), value_alone(rest, field), false);
    }
  }

  const RecordLineContext& context_;
  FieldFindings& findings_;
};

}  // namespace

FieldFindings check_record_line_fields(const RecordLineContext& context, const RecordLineReport& fields) {
  FieldFindings findings;
  FieldChecker(context, findings).check(fields);
  return findings;
}
