#include "dump/value_picture.hpp"

#include <stb_easy_font.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string>

#include "convert/table_input.hpp"
#include "convert/value_file.hpp"
#include "convert/value_text.hpp"

namespace {

// The layout, in pixels, as tight as it reads well: the PNG encoder holds
// two copies of the picture. Text is stb_easy_font's: capitals and digits 7
// pixels high, descenders to 9, lines 12 apart.
constexpr int MARGIN = 6;
constexpr int TEXT_LINE = 12;
constexpr int PANEL_TEXT_LINE = 10;                 // a panel's name and range: no descenders
constexpr int SQUARE = 2;                           // each grid point
constexpr int TILE_WIDTH = INNER_COUNT * SQUARE;    // c across
constexpr int TILE_HEIGHT = MIDDLE_COUNT * SQUARE;  // b down
constexpr int TILES_ACROSS = 8;
constexpr int TILES_DOWN = OUTER_COUNT / TILES_ACROSS;
// Between tiles side by side: room for an outline on either side and a
// pixel of background between them.
constexpr int TILE_GAP = 3;
// Above each tile its label, with a row free for an outline under the tile
// above and one for an outline over the tile.
constexpr int TILE_LABEL = 9;
constexpr int PANEL_WIDTH = TILES_ACROSS * TILE_WIDTH + (TILES_ACROSS - 1) * TILE_GAP;
constexpr int PANEL_HEIGHT = PANEL_TEXT_LINE + TILES_DOWN * (TILE_LABEL + TILE_HEIGHT) + PANEL_TEXT_LINE;
constexpr int PANELS_ACROSS = 5;
constexpr int PANEL_GAP_ACROSS = 10;
constexpr int PANEL_GAP_DOWN = 6;
constexpr int PANELS_TOP = MARGIN + 2 * TEXT_LINE + 2;  // under the title and the key
constexpr int PICTURE_WIDTH =
    2 * MARGIN + PANELS_ACROSS * PANEL_WIDTH + (PANELS_ACROSS - 1) * PANEL_GAP_ACROSS;
constexpr int PICTURE_HEIGHT = PANELS_TOP +
                               (VALUE_FIELD_COUNT / PANELS_ACROSS) * (PANEL_HEIGHT + PANEL_GAP_DOWN) -
                               PANEL_GAP_DOWN + MARGIN;

constexpr Rgb BACKGROUND = {255, 255, 255};
constexpr Rgb TEXT = {0, 0, 0};
constexpr int SWATCH = 7;  // a colour in the key, as high as a capital

struct Point {
  int x;
  int y;
};

Point panel_origin(int field) {
  return {MARGIN + field % PANELS_ACROSS * (PANEL_WIDTH + PANEL_GAP_ACROSS),
          PANELS_TOP + field / PANELS_ACROSS * (PANEL_HEIGHT + PANEL_GAP_DOWN)};
}

// The top left pixel of tile `a` (from 0) in the panel of `field`.
Point tile_origin(int field, int a) {
  const Point panel = panel_origin(field);
  return {panel.x + a % TILES_ACROSS * (TILE_WIDTH + TILE_GAP),
          panel.y + PANEL_TEXT_LINE + a / TILES_ACROSS * (TILE_LABEL + TILE_HEIGHT) + TILE_LABEL};
}

void fill(RgbImage& image, int x, int y, int width, int height, Rgb colour) {
  for (int row = std::max(y, 0); row < std::min(y + height, image.height); ++row) {
    for (int column = std::max(x, 0); column < std::min(x + width, image.width); ++column) {
      unsigned char* pixel = image.pixels.data() + (static_cast<std::size_t>(row) * image.width + column) * 3;
      pixel[0] = colour.red;
      pixel[1] = colour.green;
      pixel[2] = colour.blue;
    }
  }
}

// Glyphs of our own, in the font's style, for the characters of the title
// that it lacks: rectangles of {x, y, width, height}, 6 pixels of advance.
struct Glyph {
  char32_t code_point;
  std::array<std::array<int, 4>, 5> strokes;
};
constexpr int GLYPH_ADVANCE = 6;
constexpr Glyph OWN_GLYPHS[] = {
    {U'\u2013', {{{0, 3, 5, 1}}}},                                                          // en dash
    {U'\u2193', {{{2, 0, 1, 7}, {0, 4, 1, 1}, {1, 5, 1, 1}, {3, 5, 1, 1}, {4, 4, 1, 1}}}},  // down arrow
    {U'\u2192', {{{0, 3, 5, 1}, {3, 1, 1, 1}, {4, 2, 1, 1}, {4, 4, 1, 1}, {3, 5, 1, 1}}}},  // right arrow
};

// The next UTF-8 character of `text` from `at`; a byte that starts none is
// a character of its own.
char32_t next_character(std::string_view text, std::size_t& at) {
  const auto lead = static_cast<unsigned char>(text[at++]);
  const int continuation = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
  char32_t code_point = continuation == 0 ? lead : lead & (0x3F >> continuation);
  for (int k = 0; k < continuation && at < text.size(); ++k) {
    code_point = code_point << 6 | (static_cast<unsigned char>(text[at++]) & 0x3F);
  }
  return code_point;
}

// Draws one ASCII character with the font; returns its advance. The font's
// coordinates are whole numbers from a whole-numbered start, exact in float.
int draw_font_character(RgbImage& image, int x, int y, char character) {
  char text[2] = {character, '\0'};
  char vertices[4096];  // the font's quads: four vertices of 16 bytes each
  const int quads = stb_easy_font_print(static_cast<float>(x), static_cast<float>(y), text, nullptr, vertices,
                                        static_cast<int>(sizeof vertices));
  for (int quad = 0; quad < quads; ++quad) {
    float corner[4];  // the first vertex's x and y, and the third's
    std::copy_n(vertices + quad * 64, 2 * sizeof(float), reinterpret_cast<char*>(corner));
    std::copy_n(vertices + quad * 64 + 32, 2 * sizeof(float), reinterpret_cast<char*>(corner + 2));
    const int left = static_cast<int>(corner[0]);
    const int top = static_cast<int>(corner[1]);
    fill(image, left, top, static_cast<int>(corner[2]) - left, static_cast<int>(corner[3]) - top, TEXT);
  }
  return stb_easy_font_charinfo[character - ' '].advance & 15;
}

// Draws a line of UTF-8 text with its top at `y`; a character neither font
// has is drawn as '?'. Returns where the text ends.
int draw_text(RgbImage& image, int x, int y, std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const char32_t character = next_character(text, at);
    const Glyph* own =
        std::find_if(std::begin(OWN_GLYPHS), std::end(OWN_GLYPHS),
                     [character](const Glyph& glyph) { return glyph.code_point == character; });
    if (own != std::end(OWN_GLYPHS)) {
      for (const auto& [left, top, width, height] : own->strokes) {
        fill(image, x + left, y + top, width, height, TEXT);
      }
      x += GLYPH_ADVANCE;
    } else {
      x += draw_font_character(image, x, y,
                               character >= U' ' && character < 0x7F ? static_cast<char>(character) : '?');
    }
  }
  return x;
}

// A key entry: a swatch of the colour, then its name.
int draw_key_entry(RgbImage& image, int x, int y, Rgb colour, std::string_view name) {
  fill(image, x, y, SWATCH, SWATCH, colour);
  return draw_text(image, x + SWATCH + 3, y, name) + 12;
}

struct FiniteRange {
  float least;
  float greatest;
};

std::optional<FiniteRange> finite_range(std::string_view values, int field) {
  std::optional<FiniteRange> range;
  for (int record = 0; record < RECORD_COUNT; ++record) {
    const float value = read_value(values.data() + record * RECORD_SIZE + field * VALUE_SIZE);
    if (std::isfinite(value)) {
      range = range ? FiniteRange{std::min(range->least, value), std::max(range->greatest, value)}
                    : FiniteRange{value, value};
    }
  }
  return range;
}

// The map's entry for a finite value of the range: each step one IEEE
// operation in double, and no product added to anything, so that no host
// widens or fuses them into another result. A flat range takes the first.
int colour_index(float value, const FiniteRange& range) {
  if (!(range.greatest > range.least)) {
    return 0;
  }
  const double offset = static_cast<double>(value) - static_cast<double>(range.least);
  const double span = static_cast<double>(range.greatest) - static_cast<double>(range.least);
  const double fraction = offset / span;
  const double scaled = fraction * static_cast<double>(MATPLOTLIB_VIRIDIS.size());
  return std::min(static_cast<int>(MATPLOTLIB_VIRIDIS.size()) - 1, static_cast<int>(scaled));
}

Rgb value_colour(float value, const std::optional<FiniteRange>& range) {
  if (std::isnan(value)) {
    return NOT_A_NUMBER_COLOUR;
  }
  if (std::isinf(value)) {
    return value > 0 ? POSITIVE_INFINITY_COLOUR : NEGATIVE_INFINITY_COLOUR;
  }
  return MATPLOTLIB_VIRIDIS[static_cast<std::size_t>(colour_index(value, *range))];
}

void draw_panel(RgbImage& image, std::string_view values, int field) {
  const Point panel = panel_origin(field);
  draw_text(image, panel.x, panel.y, "value " + std::to_string(field + 1));
  const std::optional<FiniteRange> range = finite_range(values, field);
  for (int a = 0; a < OUTER_COUNT; ++a) {
    const Point tile = tile_origin(field, a);
    draw_text(image, tile.x, tile.y - TILE_LABEL + 1, "a " + std::to_string(a + 1));
  }
  for (int record = 0; record < RECORD_COUNT; ++record) {
    const GridPoint point = grid_point(record);
    const Point tile = tile_origin(field, point.a - 1);
    const float value = read_value(values.data() + record * RECORD_SIZE + field * VALUE_SIZE);
    fill(image, tile.x + (point.c - 1) * SQUARE, tile.y + (point.b - 1) * SQUARE, SQUARE, SQUARE,
         value_colour(value, range));
  }
  const int bottom = panel.y + PANEL_HEIGHT - PANEL_TEXT_LINE + 2;
  draw_text(image, panel.x, bottom,
            range ? "from " + shortest_text(range->least) + " to " + shortest_text(range->greatest)
                  : std::string("no finite value"));
}

// The outline of a set of records in one tile, drawn in every panel: the
// pixels outside the set's squares that touch one of them, side or corner.
void draw_outline(RgbImage& image, const std::vector<bool>& records, int a, Rgb colour) {
  // The tile's pixels with a border of one all round.
  constexpr int WIDTH = TILE_WIDTH + 2;
  constexpr int HEIGHT = TILE_HEIGHT + 2;
  std::array<bool, WIDTH * HEIGHT> inside{};
  bool any = false;
  for (int b = 0; b < MIDDLE_COUNT; ++b) {
    for (int c = 0; c < INNER_COUNT; ++c) {
      if (records[static_cast<std::size_t>(grid_record({a + 1, b + 1, c + 1}))]) {
        any = true;
        for (int k = 0; k < SQUARE * SQUARE; ++k) {
          inside[static_cast<std::size_t>((1 + b * SQUARE + k / SQUARE) * WIDTH + 1 + c * SQUARE +
                                          k % SQUARE)] = true;
        }
      }
    }
  }
  if (!any) {
    return;
  }
  for (int y = 0; y < HEIGHT; ++y) {
    for (int x = 0; x < WIDTH; ++x) {
      bool touches = false;
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          const int ny = y + dy;
          const int nx = x + dx;
          touches |= ny >= 0 && ny < HEIGHT && nx >= 0 && nx < WIDTH &&
                     inside[static_cast<std::size_t>(ny * WIDTH + nx)];
        }
      }
      if (touches && !inside[static_cast<std::size_t>(y * WIDTH + x)]) {
        for (int field = 0; field < VALUE_FIELD_COUNT; ++field) {
          const Point tile = tile_origin(field, a);
          fill(image, tile.x - 1 + x, tile.y - 1 + y, 1, 1, colour);
        }
      }
    }
  }
}

Rgb outline_colour(std::size_t set) { return OUTLINE_COLOURS[std::min(set, std::size(OUTLINE_COLOURS) - 1)]; }

void draw_key(RgbImage& image, const std::vector<OutlinedRecords>& outlined) {
  const int y = MARGIN + TEXT_LINE;
  int x = draw_key_entry(image, MARGIN, y, NOT_A_NUMBER_COLOUR, "NaN");
  x = draw_key_entry(image, x, y, POSITIVE_INFINITY_COLOUR, "+infinity");
  x = draw_key_entry(image, x, y, NEGATIVE_INFINITY_COLOUR, "-infinity");
  x = draw_text(image, x, y, "each panel from its least finite value ");
  // The map itself, one pixel a colour.
  for (std::size_t entry = 0; entry < MATPLOTLIB_VIRIDIS.size(); ++entry) {
    fill(image, x + static_cast<int>(entry), y, 1, SWATCH, MATPLOTLIB_VIRIDIS[entry]);
  }
  x = draw_text(image, x + static_cast<int>(MATPLOTLIB_VIRIDIS.size()) + 3, y, "to its greatest") + 12;
  if (!outlined.empty()) {
    x = draw_text(image, x, y, "outlined:") + 6;
  }
  for (std::size_t set = 0; set < outlined.size(); ++set) {
    x = draw_key_entry(image, x, y, outline_colour(set), outlined[set].name);
  }
}

}  // namespace

RgbImage draw_values(std::string_view values, std::string_view title,
                     const std::vector<OutlinedRecords>& outlined) {
  RgbImage image{PICTURE_WIDTH, PICTURE_HEIGHT, {}};
  image.pixels.resize(static_cast<std::size_t>(PICTURE_WIDTH) * PICTURE_HEIGHT * 3);
  fill(image, 0, 0, PICTURE_WIDTH, PICTURE_HEIGHT, BACKGROUND);
  draw_text(
      image, MARGIN, MARGIN,
      std::string(title) + ": a 1\u201332 \u2193 tiles, b 1\u201332 \u2193 rows, c 1\u201333 \u2192 columns");
  draw_key(image, outlined);
  for (int field = 0; field < VALUE_FIELD_COUNT; ++field) {
    draw_panel(image, values, field);
  }
  for (std::size_t set = 0; set < outlined.size(); ++set) {
    for (int a = 0; a < OUTER_COUNT; ++a) {
      draw_outline(image, outlined[set].records, a, outline_colour(set));
    }
  }
  return image;
}
