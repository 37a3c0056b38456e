// A picture of a value file: one panel for each of the ten value fields, in
// two rows of five; in each panel the 32 slabs of the first grid index (a)
// as tiles in 4 rows of 8, each tile 32 rows (b) by 33 columns (c), each
// grid point a square of 2 by 2 pixels coloured by the viridis map between
// the panel's least and greatest finite value. NaN and the infinities have
// colours of their own, and a key under the title names them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "dump/matplotlib_viridis.hpp"
#include "dump/png_image.hpp"

inline constexpr Rgb NOT_A_NUMBER_COLOUR = {255, 0, 255};
inline constexpr Rgb POSITIVE_INFINITY_COLOUR = {255, 0, 0};
inline constexpr Rgb NEGATIVE_INFINITY_COLOUR = {0, 0, 0};
// The outlines' colours, in the order the outlined sets are given; every set
// past the last colour shares it.
inline constexpr Rgb OUTLINE_COLOURS[] = {{255, 140, 0}, {0, 255, 255}, {255, 20, 147},  {0, 0, 255},
                                          {139, 69, 19}, {0, 255, 0},   {128, 128, 128}, {128, 128, 0}};

// Records drawn with an outline of their own colour, one pixel wide, around
// the squares they make in every panel.
struct OutlinedRecords {
  std::string name;  // what the key calls them

  std::vector<bool> records;  // one for each record of the value file
};

// The picture of the value file's bytes (a whole value file). The title
// line starts with `title` and says how the grid indices are laid out.
RgbImage draw_values(std::string_view values, std::string_view title,
                     const std::vector<OutlinedRecords>& outlined);
