/*
 * Builds text inputs for tests out of numbers drawn from the caller's `choose`, so the same draws
 * in the same order give the same bytes. One function picks a kind of file without records and
 * fills it with words from a fixed list. The other copies a given table line by line, having drawn
 * its fault and position once before the loop, and puts that fault at one run of digits per line.
 */
#include "problem_files.hpp"

#include <array>
#include <cctype>

namespace garvo_test {

namespace {

// No word holds a digit, so text built from the list brings no number into a file; "seven" is
// there only spelled out.
constexpr std::array<std::string_view, 12> WORDS = {"run",   "seven", "pressure", "grid", "values", "the",
                                                    "table", "of",    "station",  "file", "data",   "mean"};

std::string words(const Choose& choose, std::uint32_t count, std::string_view between) {
  std::string text;
  for (std::uint32_t k = 0; k < count; ++k) {
    if (k > 0) {
      text += between;
    }
    text += WORDS[choose(WORDS.size())];
  }
  return text;
}

std::string lines_of_words(const Choose& choose, std::string_view line_end) {
  std::string text;
  for (std::uint32_t line = 1 + choose(40); line > 0; --line) {
    text += words(choose, 1 + choose(12), " ") + std::string(line_end);
  }
  return text;
}

}  // namespace

std::string no_record_file(const Choose& choose) {
  const std::string_view line_end = choose(2) == 0 ? "\n" : "\r\n";
  const std::string end(line_end);
  switch (choose(9)) {
    case 0:
      return "";
    case 1:
      return lines_of_words(choose, line_end);
    case 2:  // the column names a spreadsheet writes, and nothing under them
      return words(choose, 13, choose(2) == 0 ? "," : "\t") + end;
    case 3:
      return "# " + words(choose, 3, " ") + " 7 of 12" + end;
    case 4:
      return "<!DOCTYPE html>" + end + "<html><body><h1>" + words(choose, 2, " ") + "</h1>" + end + "<p>" +
             lines_of_words(choose, " ") + "</p></body></html>" + end;
    case 5:
      return "<?xml version=\"1.0\"?>" + end + "<grid>" + lines_of_words(choose, end) + "</grid>" + end;
    case 6: {
      std::string json = "{";
      for (std::uint32_t key = 1 + choose(8); key > 0; --key) {
        json += '"';
        json += words(choose, 1, "");
        json += "\": \"";
        json += words(choose, 2, " ");
        // `key` counts down to 1, so the last pair gets no comma after it.
        json += key > 1 ? "\", " : "\"";
      }
      return json + "}" + end;
    }
    case 7: {  // JSON lines, a log's every line alike
      std::string log;
      for (std::uint32_t line = 1 + choose(200); line > 0; --line) {
        log += "{\"event\": \"" + words(choose, 2, " ") + "\"}" + end;
      }
      return log;
    }
    default:
      return std::string(choose(20), choose(2) == 0 ? ' ' : '\t') + end + end;
  }
}

std::string fault_on_every_line(std::string_view table, const Choose& choose) {
  // The two arrays are read with the same index: entry 2 turns 5 into (5), entry 0 into 5kg.
  constexpr std::array<std::string_view, 6> BEFORE = {"", "~", "(", "", "", "$"};
  constexpr std::array<std::string_view, 6> AFTER = {"kg", "", ")", "%", " m", ""};
  const std::uint32_t which = choose(BEFORE.size() + 1);  // the last: a word in the number's place
  const std::uint32_t nth = choose(13);
  std::string faulty;
  std::size_t at = 0;
  while (at < table.size()) {
    // Without a last line feed, find gives npos and the minimum falls back to the last byte: for
    // "1 2" the end is 2 + 1 = 3.
    const std::size_t end = std::min(table.find('\n', at), table.size() - 1) + 1;
    std::string line(table.substr(at, end - at));
    at = end;
    // The nth run of digits, or the last where the line holds fewer.
    std::size_t start = std::string::npos;
    std::size_t length = 0;
    std::uint32_t seen = 0;
    for (std::size_t k = 0; k < line.size() && seen <= nth;) {
      if (std::isdigit(static_cast<unsigned char>(line[k])) == 0) {
        ++k;
        continue;
      }
      // Points belong to a run but signs and exponent letters end it, so 1.5E+03 counts as two
      // runs, 1.5 and 03.
      std::size_t run = k;
      while (run < line.size() &&
             (std::isdigit(static_cast<unsigned char>(line[run])) != 0 || line[run] == '.')) {
        ++run;
      }
      start = k;
      length = run - k;
      ++seen;
      k = run;
    }
    if (start != std::string::npos) {
      if (which == BEFORE.size()) {
        line.replace(start, length, "abc");
      } else {
        // The text after goes in first, since inserting before the number would shift `start +
        // length`.
        line.insert(start + length, AFTER[which]);
        line.insert(start, BEFORE[which]);
      }
    }
    faulty += line;
  }
  return faulty;
}

}  // namespace garvo_test
