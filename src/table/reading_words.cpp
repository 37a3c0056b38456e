// The dialect in words: "read as: ..." after a reading, what of it the
// converter does not share, and the two readings of a table that reads
// two ways.
#include "convert/value_text.hpp"
#include "table/reading_parts.hpp"
#include "text/diagnostics.hpp"

namespace {

// Takes a mark of at least one byte: a single byte is shown as itself in quotes, while a longer
// one is decoded as one UTF-8 character and told by name, since it may look just like another
// mark. The caller skips an empty mark, which has no character to decode.
std::string mark_name(std::string_view mark) {
  if (mark.size() == 1) {
    return enclosed('\'', mark, '\'');
  }
  char32_t code_point = 0;
  utf8_character(mark, code_point);
  return std::string(look_alike_name(code_point));
}

}  // namespace

std::string value_text(const ReadNumber& number) {
  // Missing is asked first, so that the value of a missing field is not printed as if it had been
  // read.
  if (number.missing != Missing::none) {
    return std::string(missing_name(number.missing));
  }
  return shortest_text(number.value);
}

// Gathers phrases in a fixed order and joins them with commas; where nothing is worth telling, the
// text is empty. Without `with_counts`, quoting, D exponents and header, comment and footer lines
// are left out, but a wrapped record still takes its line count from `counts`. With
// `converters_own`, white space and the decimal point are named too, otherwise passed over as the
// usual case.
std::string dialect_words(const Dialect& dialect, const ReadingCounts& counts, bool with_counts,
                          bool converters_own) {
  std::vector<std::string> words;
  // Indexed by the enumerator's value, so the strings must stay in the order of Encoding;
  // SEPARATORS below depends on Separator likewise.
  constexpr std::string_view ENCODINGS[] = {"UTF-8", "UTF-8 with a byte-order mark", "UTF-16 little-endian",
                                            "UTF-16 big-endian", "Windows-1252"};
  // UTF-8 throughout goes without saying; a table pieced together from
  // files of other encodings is told stretch by stretch.
  if (dialect.encoding != Encoding::utf8 || !dialect.later_encodings.empty()) {
    std::string encodings(ENCODINGS[static_cast<int>(dialect.encoding)]);
    for (const EncodingChange& change : dialect.later_encodings) {
      encodings += ", ";
      encodings += ENCODINGS[static_cast<int>(change.encoding)];
      encodings += " from line ";
      encodings += std::to_string(change.line);
    }
    words.push_back(std::move(encodings));
  }
  // Field ends take precedence: where they are set, the separator is not told at all.
  if (!dialect.field_ends.empty()) {
    words.emplace_back("fixed-width fields");
  } else {
    constexpr std::string_view SEPARATORS[] = {"white-space-separated",
                                               "white space and commas between fields",
                                               "comma-separated",
                                               "semicolon-separated",
                                               "tab-separated",
                                               "separated by '|'",
                                               "white space, commas and semicolons between fields"};
    if (converters_own || dialect.separator != Separator::white_space) {
      words.emplace_back(SEPARATORS[static_cast<int>(dialect.separator)]);
    }
  }
  if (with_counts && counts.quoted_fields > 0) {
    words.emplace_back("quoted");
  }
  // The singular handed to `counted` is empty because a count of one has already taken `one`,
  // which carries its own article.
  const auto some = [&](long count, std::string_view one, std::string_view plural) {
    if (with_counts && count > 0) {
      words.push_back(count == 1 ? std::string(one) : counted(count, "", plural));
    }
  };
  some(counts.header_lines, "a header line", "header lines");
  some(counts.comment_lines, "a comment line", "comment lines");
  if (dialect.row_labels) {
    words.emplace_back("row labels in column 1");
  }
  if (dialect.wrapped) {
    words.push_back("each record over up to " + counted(counts.most_lines_per_record, "line", "lines"));
  }
  if (dialect.columns > FIELD_COUNT) {
    // The ordinal is fixed text and has to change along with FIELD_COUNT.
    words.push_back(counted(dialect.columns - FIELD_COUNT, "column", "columns") + " after the 13th");
  }
  if (converters_own || dialect.decimal_mark != '.') {
    words.push_back(dialect.decimal_mark == '.' ? "decimal point '.'" : "decimal comma ','");
  }
  if (!dialect.thousands_mark.empty()) {
    words.push_back("thousands mark " + mark_name(dialect.thousands_mark));
  }
  if (with_counts && counts.exponent_d > 0) {
    words.emplace_back("D exponents");
  }
  if (dialect.affixes != nullptr) {
    words.push_back(dialect.affixes->words);
  }
  some(counts.footer_lines, "a footer line", "footer lines");
  std::string text;
  for (const std::string& word : words) {
    text += (text.empty() ? "" : ", ") + word;
  }
  return text;
}

// Works on copies, set so that dialect_words passes over what is not to be told here: columns
// equal to FIELD_COUNT give no phrase about extra ones, and zero counts give none about lines.
std::string features_the_converter_lacks(const TableReading& reading) {
  Dialect dialect = reading.dialect;
  dialect.columns = FIELD_COUNT;
  ReadingCounts counts = reading.counts;
  counts.header_lines = counts.comment_lines = counts.footer_lines = 0;  // told as text lines
  return dialect_words(dialect, counts, true, false);
}

std::string plain_reading_description() {
  // Describes a default-constructed dialect, so a changed default in Dialect can change this text
  // too.
  return "read as: " + dialect_words(Dialect{}, ReadingCounts{}, true);
}
