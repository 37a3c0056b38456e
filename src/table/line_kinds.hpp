// Lines that hold no record, as people write them above a table's data.
#pragma once

#include <cstddef>
#include <string_view>

// A comment starts with #, ! or %, as numpy, Fortran and MATLAB programs write
// one. A header is text of which no piece, parted by white space, commas,
// semicolons and quotes, starts a number: spreadsheet exports quote and part
// their numbers as well as their column names, so the separators alone tell
// no header from data.
bool is_comment_line(std::string_view line);
bool is_header_line(std::string_view line);
// How many of those pieces start a number.
std::size_t pieces_starting_a_number(std::string_view line);
