// A grid finding as garvo-check tells it.
#pragma once

#include <string>

#include "convert/grid_check.hpp"

// The finding in words, at the line's index fields.
std::string grid_message(const GridFinding& finding);
