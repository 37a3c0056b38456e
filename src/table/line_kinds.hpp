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

// A line that a reading parts into `fields` fields, `numbers` of them
// numbers or missing values, is text where fewer than half its fields are
// numbers and fewer of its pieces so much as start a number than half a
// record's fields: a footer may give a count or a date, but a line of
// numbers the reading does not part as a record is no text line.
bool is_text_among_fields(std::string_view line, std::size_t numbers, std::size_t fields);
