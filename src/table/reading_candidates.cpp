// The candidate dialects, each a reading to score: the separators, marks
// and layouts the table's characters make possible, and how plain each
// is, for the choice between readings alike.
#include "table/reading_parts.hpp"

std::vector<Dialect> candidates(std::string_view text, const std::vector<std::uint32_t>& fixed) {
  const auto has = [&](std::string_view s) { return text.find(s) != std::string_view::npos; };
  // The one-character separators first: of readings alike, the most
  // particular is told.
  std::vector<Separator> separators;
  constexpr std::pair<Separator, std::string_view> CHARACTERS[] = {
      {Separator::comma, ","}, {Separator::semicolon, ";"}, {Separator::tab, "\t"}, {Separator::bar, "|"}};
  for (const auto& [separator, character] : CHARACTERS) {
    if (has(character)) {
      separators.push_back(separator);
    }
  }
  if (has(",")) {
    separators.push_back(Separator::white_space_and_commas);
  }
  if (has(";")) {
    separators.push_back(Separator::white_space_commas_and_semicolons);
  }
  separators.push_back(Separator::white_space);
  std::vector<std::pair<char, std::string_view>> marks{{'.', {}}};
  if (has(",")) {
    marks.push_back({',', {}});
    marks.push_back({'.', ","});
    if (has(".")) {
      marks.push_back({',', "."});
    }
  }
  constexpr std::string_view OTHER_THOUSANDS_MARKS[] = {"'", "\xE2\x80\xAF", "\xE2\x80\x89", "\xC2\xA0"};
  for (const std::string_view mark : OTHER_THOUSANDS_MARKS) {
    if (has(mark)) {
      marks.push_back({'.', mark});
      if (has(",")) {
        marks.push_back({',', mark});
      }
    }
  }
  // A one-character separator parts fields wherever it stands outside
  // quotes: as a thousands mark it is read only inside them, and without
  // quotes such a reading is the same as the one without the mark.
  const auto separator_character = [&](Separator separator) {
    for (const auto& [candidate, character] : CHARACTERS) {
      if (candidate == separator) {
        return character;
      }
    }
    return std::string_view();
  };
  const bool quotes = has("\"");
  std::vector<Dialect> dialects;
  for (const Separator separator : separators) {
    for (const auto& [decimal, thousands] : marks) {
      if (!quotes && !thousands.empty() && thousands == separator_character(separator)) {
        continue;
      }
      // Lines parted by commas and by semicolons read one way only where
      // the comma is no decimal or thousands mark.
      if (separator == Separator::white_space_commas_and_semicolons && (decimal != '.' || thousands == ",")) {
        continue;
      }
      Dialect dialect;
      dialect.separator = separator;
      dialect.decimal_mark = decimal;
      dialect.thousands_mark = thousands;
      dialects.push_back(dialect);
      if (!fixed.empty() && separator == Separator::white_space) {
        dialect.field_ends = fixed;
        dialects.push_back(dialect);
      }
    }
  }
  return dialects;
}

int features(const Dialect& dialect) {
  // A semicolon parts fields where the comma is the decimal mark: there a
  // decimal comma goes with the separator, and is no feature of its own.
  const bool decimal_comma_of_its_separator =
      dialect.decimal_mark == ',' && dialect.separator == Separator::semicolon;
  return (dialect.decimal_mark != '.' && !decimal_comma_of_its_separator) + !dialect.thousands_mark.empty() +
         dialect.row_labels + dialect.wrapped + !dialect.field_ends.empty() +
         (dialect.columns - FIELD_COUNT) + (dialect.separator == Separator::white_space_and_commas) +
         2 * (dialect.separator == Separator::white_space_commas_and_semicolons) +
         (dialect.affixes != nullptr);
}
