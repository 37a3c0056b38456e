// What a file that holds no table is, as a person names it: a refusal says
// what was handed over by mistake, not only that no record is in it.
#pragma once

#include <string>
#include <string_view>

// "empty", "an HTML page", "an XML file", "JSON", or "text of 2 lines".
std::string what_the_file_is(std::string_view bytes);
