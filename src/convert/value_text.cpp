#include "convert/value_text.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

// Numbers that overflow to the infinities: no table can write an infinity
// otherwise.
constexpr std::string_view POSITIVE_INFINITY_TEXT = "1e39";
constexpr std::string_view NEGATIVE_INFINITY_TEXT = "-1e39";
constexpr std::string_view NOT_A_NUMBER_TEXT = "nan";

}  // namespace

char* write_value_text(float value, char* at, char* end) {
  std::string_view special;
  if (std::isinf(value)) {
    special = value > 0 ? POSITIVE_INFINITY_TEXT : NEGATIVE_INFINITY_TEXT;
  } else if (std::isnan(value)) {
    special = NOT_A_NUMBER_TEXT;
  } else {
    return std::to_chars(at, end, value).ptr;
  }
  return std::copy(special.begin(), special.end(), at);
}

std::string shortest_text(float value) {
  char text[SHORTEST_TEXT_SIZE];
  return std::string(text, write_value_text(value, text, text + sizeof text));
}
