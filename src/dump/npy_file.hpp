// A value file as a numpy .npy file (format version 1.0): the values as
// they are, little-endian binary32, under a header that gives their type and
// the grid's shape (32, 32, 33, 10) in C order, so that numpy.load returns
// the grid with nothing to remember about its layout.
#pragma once

#include <string>
#include <string_view>

// The .npy file's bytes for the value file's bytes.
std::string npy_file(std::string_view values);
