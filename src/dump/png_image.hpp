// A picture as a PNG file, encoded by stb_image_write: 8-bit RGB, with its
// compression settings fixed, so that the same pixels give the same bytes
// on every host.
#pragma once

#include <string>
#include <vector>

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> pixels;  // rows from the top, three bytes a pixel
};

// The PNG file's bytes; empty when the encoder could not get its memory.
std::string encode_png(const RgbImage& image);
