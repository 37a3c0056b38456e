// Text a table writes around its numbers: a bracket, a quote or a label
// before a number, a unit, a percent sign or a closing bracket after it.
// What a column may hold around its numbers is learnt from the table's
// first lines, as the rest of the dialect is: a text seen there around the
// numbers of one column on more than one line. A lone header or a typing
// slip is seen once, and stays text.
//
// A text after the number scales it only where the column's texts leave no
// doubt: "500mV" beside "1.5V", "50%" beside "0.3", are one unit in
// several scales, and the scale is applied. Where every field of a column
// shows the same unit, its prefix is the unit's ("kg", "mV"), and the
// number stands as written; a scale with no unit of its own ("12.5%",
// "4.7k") on every field reads two ways.
#include <algorithm>
#include <map>

#include "table/reading_parts.hpp"
#include "text/diagnostics.hpp"

namespace {

// Texts around numbers kept for a column: enough for a unit in all its
// scales.
constexpr std::size_t MOST_AFFIXES = 16;
// A field longer than this is no number with text around it: the line of a
// file that is no table is not searched for one.
constexpr std::size_t MOST_AFFIXED_FIELD_BYTES = 4096;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The end of the number that starts at `at` in `field`, by the dialect's
// marks, or `at` where none starts there.
std::size_t number_end(std::string_view field, std::size_t at, const Dialect& dialect) {
  const std::size_t start = at;
  if (at < field.size() && (field[at] == '+' || field[at] == '-')) {
    ++at;
  }
  const auto digits = [&] {
    const std::size_t from = at;
    while (at < field.size() && is_digit(field[at])) {
      ++at;
    }
    return at - from;
  };
  std::size_t count = digits();
  const std::string_view mark = dialect.thousands_mark;
  while (!mark.empty() && count > 0 && field.substr(at).starts_with(mark) &&
         at + mark.size() + 3 <= field.size() &&
         std::all_of(field.begin() + static_cast<std::ptrdiff_t>(at + mark.size()),
                     field.begin() + static_cast<std::ptrdiff_t>(at + mark.size() + 3), is_digit)) {
    at += mark.size();
    digits();
  }
  if (at < field.size() && field[at] == dialect.decimal_mark) {
    ++at;
    count += digits();
  }
  if (count == 0) {
    return start;
  }
  if (at + 1 < field.size() && std::string_view("eEdD").find(field[at]) != std::string_view::npos) {
    std::size_t exponent = at + 1;
    if (field[exponent] == '+' || field[exponent] == '-') {
      ++exponent;
    }
    if (exponent < field.size() && is_digit(field[exponent])) {
      at = exponent;
      digits();
    }
  }
  return at;
}

// Whether a number may start at `at`: a digit, or a sign or a decimal mark
// before one, with no part of a number just before it: after a point or a
// comma it would be another reading's fraction ("(1,5)" read by points).
bool number_starts_at(std::string_view field, std::size_t at, char decimal_mark) {
  if (at > 0 &&
      (is_digit(field[at - 1]) || std::string_view("+-.,").find(field[at - 1]) != std::string_view::npos)) {
    return false;
  }
  std::size_t digit = at;
  if (digit < field.size() && (field[digit] == '+' || field[digit] == '-')) {
    ++digit;
  }
  if (digit < field.size() && field[digit] == decimal_mark) {
    ++digit;
  }
  return digit < field.size() && is_digit(field[digit]);
}

// A minus sign outside ASCII just before `at` belongs to the number.
std::size_t with_minus_before(std::string_view field, std::size_t at) {
  for (const std::string_view minus : MINUS_LOOK_ALIKES) {
    if (field.substr(0, at).ends_with(minus)) {
      return at - minus.size();
    }
  }
  return at;
}

struct Span {
  std::size_t start;
  std::size_t end;
};

// The first or the last number in `field` that the dialect reads as one,
// or both where their texts around them hold as many digits:
// a label with a digit in it ("v2=") stands before the last, a unit with
// one ("m2") after the first.
std::vector<Span> number_spans(std::string_view field, const Dialect& dialect) {
  std::vector<Span> spans;
  if (field.size() > MOST_AFFIXED_FIELD_BYTES) {
    return spans;
  }
  for (std::size_t at = 0; at < field.size(); ++at) {
    if (!number_starts_at(field, at, dialect.decimal_mark)) {
      continue;
    }
    const std::size_t end = number_end(field, at, dialect);
    const std::size_t start = with_minus_before(field, at);
    if (end > at &&
        read_field(field.substr(start, end - start), dialect.decimal_mark, dialect.thousands_mark, nullptr)
                .kind == FieldKind::number) {
      if (spans.size() == 2) {
        spans.back() = {start, end};
      } else {
        spans.push_back({start, end});
      }
    }
    at = std::max(at, end);
  }
  // Of the two, the one whose text around it holds fewer digits: the label
  // "v1=" before "0.1075", not "=0.1075" after "1".
  const auto digits_around = [&](const Span& span) {
    return std::count_if(field.begin(), field.end(), is_digit) -
           std::count_if(field.begin() + static_cast<std::ptrdiff_t>(span.start),
                         field.begin() + static_cast<std::ptrdiff_t>(span.end), is_digit);
  };
  if (spans.size() == 2 && digits_around(spans[0]) != digits_around(spans[1])) {
    spans.erase(digits_around(spans[0]) < digits_around(spans[1]) ? spans.begin() + 1 : spans.begin());
  }
  return spans;
}

// A metric prefix and the power of ten it stands for.
struct Prefix {
  std::string_view letters;
  int power;
  bool alone;  // a scale without a unit after it ("4.7k")
};
constexpr Prefix METRIC_PREFIXES[] = {{"f", -15, true}, {"p", -12, true},       {"n", -9, true},
                                      {"u", -6, true},  {"\xC2\xB5", -6, true}, {"m", -3, true},
                                      {"c", -2, false}, {"k", 3, true},         {"M", 6, true},
                                      {"G", 9, true},   {"T", 12, true}};

// One way to read a text after a number: the power of ten it scales the
// number by, and the unit left.
struct Scale {
  int power;
  std::string_view unit;
  std::string_view name;  // "percent sign", "metric prefix"; empty for no scale
  std::string_view letters;
  std::string_view kind = {};  // "metric prefixes"
};

// Each way `after` may be read: as a unit alone, and where it starts with
// a percent or per-mille sign or a metric prefix, as that scale.
std::vector<Scale> scales_of(std::string_view after) {
  std::vector<Scale> scales;
  const std::size_t text = after.find_first_not_of(' ');
  const std::string_view rest = text == std::string_view::npos ? std::string_view() : after.substr(text);
  if (rest.starts_with("%")) {
    return {{-2, rest.substr(1), "percent sign", "", "percent signs"}};
  }
  if (rest.starts_with("\xE2\x80\xB0")) {
    return {{-3, rest.substr(3), "per-mille sign", "", "per-mille signs"}};
  }
  // A lone "m" is a metre; before a unit's letters, a scale or part of the unit.
  const bool a_unit = !rest.empty() && rest != "k" && rest != "M" && rest != "G" && rest != "T" &&
                      rest != "u" && rest != "\xC2\xB5" && rest != "n" && rest != "p" && rest != "f";
  if (a_unit || rest.empty()) {
    scales.push_back({0, rest, "", ""});
  }
  for (const Prefix& prefix : METRIC_PREFIXES) {
    if (!rest.starts_with(prefix.letters)) {
      continue;
    }
    const std::string_view unit = rest.substr(prefix.letters.size());
    if ((unit.empty() && prefix.alone) || (!unit.empty() && is_letter(unit.front()))) {
      scales.push_back({prefix.power, unit, "metric prefix", prefix.letters, "metric prefixes"});
    }
  }
  return scales;
}

// Whether text around a number may be an affix: a text before it that
// starts as a number would ("4x" before "0") is the number's own, and a
// sign, a mark or a cut exponent after it ("4-", "4,", "1.5E") belongs to
// the number too: a trailing minus makes it negative.
bool may_be_affix(std::string_view before, std::string_view after, const Dialect& dialect) {
  const auto number_like = [&](char c) {
    return is_digit(c) || c == '+' || c == '-' || c == dialect.decimal_mark || c == ',' || c == '.';
  };
  if ((!before.empty() && number_like(before.front())) || (!after.empty() && number_like(after.front()))) {
    return false;
  }
  if (!dialect.thousands_mark.empty() && after.starts_with(dialect.thousands_mark)) {
    return false;
  }
  const bool exponent_letter =
      !after.empty() && std::string_view("eEdD").find(after.front()) != std::string_view::npos;
  return !exponent_letter || (after.size() > 1 && after[1] != '+' && after[1] != '-');
}

// The powers a column's texts after its numbers scale them by: where they
// name one unit in several scales, each its own; else none.
void decide_scales(std::vector<Affix>& affixes, ColumnAffixes& column) {
  std::vector<std::vector<Scale>> readings;
  for (const Affix& affix : affixes) {
    readings.push_back(scales_of(affix.after));
  }
  std::vector<std::string_view> units;
  for (const Scale& scale : readings.front()) {
    units.push_back(scale.unit);
  }
  for (const std::string_view unit : units) {
    std::vector<int> powers;
    for (const std::vector<Scale>& scales : readings) {
      const auto match =
          std::find_if(scales.begin(), scales.end(), [&](const Scale& s) { return s.unit == unit; });
      if (match == scales.end()) {
        break;
      }
      powers.push_back(match->power);
    }
    if (powers.size() == affixes.size() &&
        std::adjacent_find(powers.begin(), powers.end(), std::not_equal_to<>()) != powers.end()) {
      for (std::size_t k = 0; k < affixes.size(); ++k) {
        affixes[k].power = powers[k];
      }
      return;
    }
  }
  // One scale on every field: a unit where the text can be one, else in doubt.
  bool one_scale = true;
  for (std::size_t k = 1; k < readings.size(); ++k) {
    one_scale = one_scale && readings[k].size() == 1 && readings.front().size() == 1 &&
                readings[k].front().power == readings.front().front().power &&
                readings[k].front().letters == readings.front().front().letters;
  }
  const std::vector<Scale>& first = readings.front();
  if (one_scale && first.size() == 1 && first.front().power != 0) {
    column.scale_in_doubt = {first.front().power, std::string(first.front().name),
                             std::string(first.front().letters)};
  }
}

// "text around numbers ("[" before, "]" after)".
std::string affix_words(const AffixRules& rules) {
  std::vector<std::string> befores;
  std::vector<std::string> afters;
  std::vector<std::string> scales;
  for (const ColumnAffixes& column : rules.columns) {
    for (const Affix& affix : column.affixes) {
      const auto add = [](std::vector<std::string>& texts, const std::string& text) {
        if (!text.empty() && texts.size() < 3 && std::find(texts.begin(), texts.end(), text) == texts.end()) {
          texts.push_back(text);
        }
      };
      add(befores, affix.before);
      add(afters, affix.after);
      for (const Scale& scale : scales_of(affix.after)) {
        if (affix.power != 0 && scale.power == affix.power) {
          add(scales, std::string(scale.kind));
        }
      }
    }
  }
  std::string words = "text around numbers (";
  const auto list = [&](const std::vector<std::string>& texts, std::string_view where) {
    for (std::size_t k = 0; k < texts.size(); ++k) {
      if (k > 0) {
        words += ' ';
      }
      words += enclosed('"', texts[k], '"');
    }
    if (!texts.empty()) {
      words += ' ';
      words += where;
    }
  };
  list(befores, "before");
  if (!befores.empty() && !afters.empty()) {
    words += ", ";
  }
  list(afters, "after");
  words += ')';
  for (std::size_t k = 0; k < scales.size(); ++k) {
    words += k == 0 ? ", scaled by their " : " and ";
    words += scales[k];
  }
  return words;
}

}  // namespace

std::string scale_named_by(std::string_view after) {
  for (const Scale& scale : scales_of(after)) {
    if (scale.power != 0) {
      std::string words(scale.name);
      if (!scale.letters.empty()) {
        words += ' ';
        words += enclosed('"', scale.letters, '"');
      }
      words += " scales the number by 1e";
      words += std::to_string(scale.power);
      return words;
    }
  }
  return "";
}

std::shared_ptr<const AffixRules> learn_affixes(std::string_view text,
                                                const std::vector<std::uint32_t>& line_starts,
                                                const Dialect& dialect, std::size_t lines) {
  Splitter splitter{text, dialect};
  std::vector<Field> fields;
  const std::size_t first = dialect.row_labels ? 1 : 0;
  const auto columns = static_cast<std::size_t>(dialect.columns);
  std::vector<std::map<std::pair<std::string_view, std::string_view>, long>> seen(columns);
  for (std::uint32_t line = 1; line <= lines; ++line) {
    const std::size_t begin = line_starts[line - 1];
    const std::size_t end = begin + line_without_end(text, line_starts, line).size();
    fields.clear();
    if (!splitter.split(begin, end, fields) || fields.size() != first + columns) {
      continue;
    }
    for (std::size_t k = 0; k < columns; ++k) {
      const Field& field = fields[first + k];
      const std::string_view written = text.substr(field.start, field.end - field.start);
      if (read_field(written, dialect.decimal_mark, dialect.thousands_mark, nullptr).kind !=
          FieldKind::other) {
        ++seen[k][{std::string_view(), std::string_view()}];
        continue;
      }
      for (const Span& span : number_spans(written, dialect)) {
        const std::string_view before = written.substr(0, span.start);
        const std::string_view after = written.substr(span.end);
        if (may_be_affix(before, after, dialect)) {
          ++seen[k][{before, after}];
        }
      }
    }
  }
  auto rules = std::make_shared<AffixRules>();
  rules->columns.resize(columns);
  bool any = false;
  for (std::size_t k = 0; k < columns; ++k) {
    // The texts seen on more than one line, the most seen first.
    std::vector<std::pair<std::pair<std::string_view, std::string_view>, long>> kept;
    std::copy_if(seen[k].begin(), seen[k].end(), std::back_inserter(kept),
                 [](const auto& affix) { return affix.second >= 2; });
    std::stable_sort(kept.begin(), kept.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    kept.resize(std::min(kept.size(), MOST_AFFIXES));
    std::vector<Affix> affixes;
    for (const auto& [texts, lines] : kept) {
      affixes.push_back({std::string(texts.first), std::string(texts.second), 0});
    }
    if (affixes.empty()) {
      continue;
    }
    decide_scales(affixes, rules->columns[k]);
    std::erase_if(affixes, [](const Affix& affix) { return affix.before.empty() && affix.after.empty(); });
    any = any || !affixes.empty();
    rules->columns[k].affixes = std::move(affixes);
  }
  if (!any) {
    return nullptr;
  }
  rules->words = affix_words(*rules);
  return rules;
}

std::optional<AffixedNumber> affixed_number(std::string_view field, const ColumnAffixes& column,
                                            const Dialect& dialect) {
  if (column.affixes.empty()) {
    return std::nullopt;
  }
  for (const Span& span : number_spans(field, dialect)) {
    const std::string_view before = field.substr(0, span.start);
    const std::string_view after = field.substr(span.end);
    for (const Affix& affix : column.affixes) {
      if (affix.before == before && affix.after == after) {
        return AffixedNumber{span.start, span.end, affix.power};
      }
    }
  }
  return std::nullopt;
}
