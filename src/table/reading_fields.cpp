// A line parted into fields, by the dialect's separator or its fixed
// widths: quotes taken off, white space trimmed, and no number cut in two
// where a mark between its digits looks like a separator.
#include <algorithm>
#include <cstring>

#include "table/reading_parts.hpp"
#include "text/diagnostics.hpp"

namespace {

// Fields of a line that are parted at most: a line of more is no record
// line whatever they hold, and is not parted further.
constexpr std::size_t MOST_FIELDS = 1024;

}  // namespace

// The look-alike spaces' first bytes and lengths, as space_length tells
// them apart.
constexpr bool look_alike_spaces_start_as_told() {
  // A look-alike with another first byte or length stops the build here; otherwise space_length
  // would answer 0 for it without ever comparing it.
  for (const std::string_view space : SPACE_LOOK_ALIKES) {
    const auto lead = static_cast<unsigned char>(space[0]);
    if (!(lead == 0xC2 ? space.size() == 2
                       : (lead == 0xE2 || lead == 0xE3 || lead == 0xEF) && space.size() == 3)) {
      return false;
    }
  }
  return true;
}
static_assert(look_alike_spaces_start_as_told(), "a look-alike space space_length cannot tell");

// The caller keeps `at` inside the text, since it is read unchecked. Line ends are not counted as
// spaces here.
std::size_t space_length(std::string_view text, std::size_t at, std::string_view thousands_mark) {
  const char c = text[at];
  if (c == ' ' || c == '\t' || c == '\v' || c == '\f') {
    return 1;
  }
  // Each look-alike space starts with one of these bytes: another byte,
  // as in a binary file's every line, is looked at once.
  const auto lead = static_cast<unsigned char>(c);
  if (lead != 0xC2 && lead != 0xE2 && lead != 0xE3 && lead != 0xEF) {
    return 0;
  }
  const std::size_t length = lead == 0xC2 ? 2 : 3;
  // A character cut short by the end of the text is no space.
  if (at + length > text.size()) {
    return 0;
  }
  const std::string_view character = text.substr(at, length);
  for (const std::string_view space : SPACE_LOOK_ALIKES) {
    // Under a dialect whose thousands mark is one of these spaces, that space never parts fields,
    // wherever it stands.
    if (character == space && space != thousands_mark) {
      return length;
    }
  }
  return 0;
}

// Only spaces outside ASCII are longer than one byte, so a plain blank parts "1 234" in two, while
// a no-break space between the same digits gives 0 and keeps the number whole.
std::size_t Splitter::space_at(std::size_t at, std::size_t end) const {
  if (at >= end) {
    return 0;
  }
  const std::size_t length = space_length(text, at, dialect.thousands_mark);
  return length > 1 && stands_as_thousands_mark(at, length, end) ? 0 : length;
}

// Answering `at` for an unclosed quote lets callers add 1 either way: they step past the closing
// quote, or past the opening one alone, and so always move forward. In "a""b" with its outer
// quotes, from 0, the pair at 2 and 3 is skipped and the answer is 5.
std::size_t Splitter::closing_quote(std::size_t at, std::size_t end) const {
  for (std::size_t k = at + 1; k < end; ++k) {
    if (text[k] == '"') {
      if (k + 1 < end && text[k + 1] == '"') {
        ++k;
        continue;
      }
      return k;
    }
  }
  return at;
}

std::size_t Splitter::trimmed_start(std::size_t at, std::size_t end) const {
  while (const std::size_t length = space_at(at, end)) {
    at += length;
  }
  return at;
}

// Only one-byte blanks and tabs are taken off, so stepping back never lands inside a longer
// character. The end stops at `start`, which leaves a blank field empty rather than reversed.
std::size_t Splitter::trimmed_end(std::size_t start, std::size_t end) const {
  while (end > start && (text[end - 1] == ' ' || text[end - 1] == '\t')) {
    --end;
  }
  return end;
}

void Splitter::add(std::size_t start, std::size_t end, std::vector<Field>& fields) const {
  // The length test keeps a lone quote from serving as both ends. The closing quote must be the
  // last character: "a" "b" taken as one field keeps its quotes. Doubled quotes inside stay
  // doubled, for a field is only a place in the text.
  if (end - start >= 2 && text[start] == '"' && text[end - 1] == '"' &&
      closing_quote(start, end) == end - 1) {
    fields.push_back({static_cast<std::uint32_t>(start + 1), static_cast<std::uint32_t>(end - 1), true});
  } else {
    fields.push_back({static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(end), false});
  }
}

// Counting up to four digits on each side tells a group of three from a longer run: 1,234 counts 1
// and 3 and holds together, while 1234,567 counts 4 before and 1,2345 counts 4 after, so their
// commas are no thousands marks.
bool Splitter::stands_as_thousands_mark(std::size_t at, std::size_t length, std::size_t end) const {
  const auto digit = [&](std::size_t k) { return k < end && text[k] >= '0' && text[k] <= '9'; };
  std::size_t before = 0;
  // `before < at` stops the count at the text's first byte, where the index would wrap below zero.
  while (before < 4 && before < at && digit(at - 1 - before)) {
    ++before;
  }
  std::size_t after = 0;
  while (after < 4 && digit(at + length + after)) {
    ++after;
  }
  return before >= 1 && before <= 3 && after == 3;
}

bool Splitter::is_comma_separator(std::size_t at, std::size_t end) const {
  return text[at] == ',' && !stands_as_thousands_mark(at, 1, end);
}

// Fields are appended, not replaced: by_width calls this for the rest of a line after its own
// fields, and the limit counts both.
void Splitter::by_white_space(std::size_t begin, std::size_t end, std::vector<Field>& fields) {
  const bool semicolons = dialect.separator == Separator::white_space_commas_and_semicolons;
  const bool commas = semicolons || dialect.separator == Separator::white_space_and_commas;
  const auto mark_separator = [&](std::size_t at) {
    return (commas && is_comma_separator(at, end)) || (semicolons && text[at] == ';');
  };
  // Set by a separating mark and cleared by a field, not by spaces, so both 1,,2 and 1, ,2 give an
  // empty field in the middle. A single mark at the line's start or end adds none.
  bool comma_in_run = false;
  for (std::size_t at = begin; at < end;) {
    if (fields.size() >= MOST_FIELDS) {
      more_fields = true;
      return;
    }
    if (const std::size_t length = space_at(at, end)) {
      at += length;
      continue;
    }
    if (mark_separator(at)) {
      if (comma_in_run) {
        fields.push_back({static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(at), false});
      }
      comma_in_run = true;
      ++at;
      continue;
    }
    comma_in_run = false;
    std::size_t stop = at;
    if (text[at] == '"') {
      stop = closing_quote(at, end) + 1;
    }
    // Most of a field's characters are plainly neither a space nor a mark
    // that parts fields: they are passed over at once.
    while (stop < end && text[stop] > ' ' && static_cast<unsigned char>(text[stop]) < 0x80 &&
           !(commas && text[stop] == ',') && !(semicolons && text[stop] == ';')) {
      ++stop;
    }
    // The quick loop also stops at a comma inside 1,234 or at any byte outside ASCII; this one
    // decides those in full. Stepping by single bytes is enough, since the later bytes of a UTF-8
    // character never start a space.
    while (stop < end && space_at(stop, end) == 0 && !mark_separator(stop)) {
      ++stop;
    }
    add(at, stop, fields);
    at = stop;
  }
}

// Unlike by_white_space, this one asks nothing about thousands marks: parted by commas, 1,234 is
// two fields and 1,,2 is three, the middle one empty.
void Splitter::by_character(char separator, std::size_t begin, std::size_t end, std::vector<Field>& fields) {
  std::size_t at = begin;
  while (true) {
    if (fields.size() >= MOST_FIELDS) {
      more_fields = true;
      return;
    }
    const std::size_t start = trimmed_start(at, end);
    std::size_t stop = start;
    if (stop < end && text[stop] == '"') {
      // The search for the separator starts after the closing quote, so separators within quotes
      // part nothing.
      stop = closing_quote(stop, end) + 1;
    }
    if (stop < end) {
      const void* found = std::memchr(text.data() + stop, separator, end - stop);
      stop = found == nullptr ? end : static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
    }
    add(start, trimmed_end(start, stop), fields);
    // The last field has no separator after it. A separator as the line's last character leaves
    // `stop` one short of `end`, so another round adds an empty field.
    if (stop >= end) {
      return;
    }
    at = stop + 1;
  }
}

bool Splitter::by_width(std::size_t begin, std::size_t end, std::vector<Field>& fields) {
  std::size_t start = begin;
  for (const std::uint32_t width_end : dialect.field_ends) {
    if (start >= end) {
      break;
    }
    // Widths count from the line's start, not from the last cut; a short line is cut at its own
    // end.
    const std::size_t stop = std::min<std::size_t>(begin + width_end, end);
    const auto cut_allowed = [&] {
      const char before = text[stop - 1];
      const char after = text[stop];
      return before == ' ' || after == ' ' || after == '-' || after == '+' || before == '*' || after == '*';
    };
    // `stop < end` must be tested first, since cut_allowed reads the character at `stop`. On
    // false, `fields` still holds the fields cut before the misfit.
    if (stop < end && stop > start && !cut_allowed()) {
      return false;
    }
    const std::size_t field_start = trimmed_start(start, stop);
    if (field_start < stop) {
      add(field_start, trimmed_end(field_start, stop), fields);
    } else if (stop < end) {
      // A blank column gets an empty field so that the fields after it keep their column numbers.
      // Where the line ends in blanks, nothing follows to be kept in place and none is added.
      fields.push_back({static_cast<std::uint32_t>(stop), static_cast<std::uint32_t>(stop), false});
    }
    start = stop;
  }
  const std::size_t rest = trimmed_start(start, end);
  if (rest < end) {
    // Text beyond the last width is parted by white space, with the dialect's commas and
    // semicolons where it has them.
    by_white_space(rest, end, fields);
  }
  return true;
}

// Widths, where the dialect has them, go before its separator. False comes only from a line that
// does not fit them; too many fields are told by `more_fields` instead, so a caller has to look at
// both.
bool Splitter::split(std::size_t begin, std::size_t end, std::vector<Field>& fields) {
  fields.clear();
  more_fields = false;
  if (!dialect.field_ends.empty()) {
    return by_width(begin, end, fields);
  }
  switch (dialect.separator) {
    case Separator::white_space:
    case Separator::white_space_and_commas:
    case Separator::white_space_commas_and_semicolons:
      by_white_space(begin, end, fields);
      break;
    case Separator::comma:
      by_character(',', begin, end, fields);
      break;
    case Separator::semicolon:
      by_character(';', begin, end, fields);
      break;
    case Separator::tab:
      by_character('\t', begin, end, fields);
      break;
    case Separator::bar:
      by_character('|', begin, end, fields);
      break;
  }
  // A line of spaces alone holds no field, whatever its separator.
  if (fields.size() == 1 && fields[0].start == fields[0].end && !fields[0].quoted) {
    // by_character gives a blank line one empty field, dropped here. A line holding just a pair of
    // quotes is marked quoted and keeps its empty field.
    fields.clear();
  }
  return true;
}
