// The correctly rounded conversion of any decimal to binary32, for every
// host alike: the standard library's floating-point from_chars is not on
// every host the programs are built for.
#pragma once

#include <string_view>

// The nearest binary32 to the decimal `digits` x 10^exponent, ties to even:
// `digits` holds decimal digits and at most one '.', any number of them;
// the result is not negative. Too large gives infinity, too small zero.
float nearest_binary32(std::string_view digits, long exponent);
