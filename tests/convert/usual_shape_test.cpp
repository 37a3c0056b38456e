// The example's number shape is tested whole by vector code where the
// processor has it, word by word elsewhere: every test must answer as the
// shape's own definition does, for the shape with any one character
// replaced by any byte, and for texts that depart from it in two places.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "convert/usual_shape_vector.hpp"

namespace {

// The shape as written out: d.dddddddE+dd, either case of marker, either sign.
bool is_usual_shape(const std::string& text) {
  const auto digit = [&](std::size_t at) { return text[at] >= '0' && text[at] <= '9'; };
  bool shape = text[1] == '.' && (text[9] == 'e' || text[9] == 'E') && (text[10] == '+' || text[10] == '-');
  for (const std::size_t at : {0, 2, 3, 4, 5, 6, 7, 8, 11, 12}) {
    shape = shape && digit(at);
  }
  return shape;
}

testing::AssertionResult tested_as_defined(const std::string& text) {
  if (has_usual_shape(text.data()) == is_usual_shape(text) &&
      has_usual_shape_within(text.data(), text.data() + text.size()) == is_usual_shape(text)) {
    return testing::AssertionSuccess();
  }
  std::string bytes;
  for (const char c : text) {
    bytes += std::to_string(static_cast<unsigned char>(c)) + " ";
  }
  return testing::AssertionFailure() << USUAL_SHAPE_TEST << " test differs for bytes " << bytes;
}

TEST(UsualShape, EveryTestAnswersAsTheShapeIsDefined) {
  for (const std::string shape : {"8.4147098E-03xyz", "0.0000000e+00   ", "9.9999999E+99\n12"}) {
    ASSERT_TRUE(is_usual_shape(shape));
    ASSERT_TRUE(tested_as_defined(shape));
    for (std::size_t at = 0; at < shape.size(); ++at) {
      for (int byte = 0; byte < 256; ++byte) {
        std::string text = shape;
        text[at] = static_cast<char>(byte);
        ASSERT_TRUE(tested_as_defined(text));
      }
    }
  }
  // Two places changed at once, each to a character near the bounds.
  const std::string near_bounds = std::string("/0:9.-,+eEdf") + '\0' + "\xff\x7f ";
  std::mt19937 random(20261215);
  for (int round = 0; round < 200'000; ++round) {
    std::string text = "1.2345678e-0912\n";
    text[random() % 16] = near_bounds[random() % near_bounds.size()];
    text[random() % 16] = near_bounds[random() % near_bounds.size()];
    ASSERT_TRUE(tested_as_defined(text));
  }
}

}  // namespace
