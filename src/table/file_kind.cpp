/*
 * Names the kind of thing a file's bytes look like, from their first characters after a byte order
 * mark and white space. Markup and JSON are told by their opening alone, with nothing parsed;
 * whatever else is not empty is text, told by its number of lines.
 */
#include "table/file_kind.hpp"

#include <algorithm>
#include <cctype>
#include <cstddef>

#include "text/diagnostics.hpp"

namespace {

constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";

bool starts_without_case(std::string_view text, std::string_view start) {
  return text.size() >= start.size() &&
         std::equal(start.begin(), start.end(), text.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
         });
}

}  // namespace

std::string what_the_file_is(std::string_view bytes) {
  if (bytes.empty()) {
    return "empty";
  }
  std::string_view text = bytes.starts_with(BYTE_ORDER_MARK) ? bytes.substr(BYTE_ORDER_MARK.size()) : bytes;
  // Where nothing but white space is left, the search gives npos, and the minimum clamps it to the
  // text's length.
  text.remove_prefix(std::min(text.find_first_not_of(" \t\r\n"), text.size()));
  if (starts_without_case(text, "<!doctype html") || starts_without_case(text, "<html")) {
    return "an HTML page";
  }
  if (starts_without_case(text, "<?xml")) {
    return "an XML file";
  }
  if (text.starts_with('{') || text.starts_with('[')) {
    return "JSON";
  }
  const auto line_feeds = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
  // A last line without its line feed counts too: "a\nb" and "a\nb\n" are both 2 lines. back()
  // needs the early return for empty bytes.
  const std::size_t lines = line_feeds + (bytes.back() == '\n' ? 0 : 1);
  return "text of " + counted(lines, "line", "lines");
}
