#include "dump/png_image.hpp"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>

namespace {

// The encoder's own deflate at this level keeps the hash chains short: the
// compressor's tables stay near 2 MB beside the picture it encodes.
constexpr int COMPRESSION_LEVEL = 5;
// -1: each row takes the filter that its bytes favour, decided by integer
// sums alone, the same on every host.
constexpr int ROW_FILTER = -1;

void append(void* context, void* data, int size) {
  static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

}  // namespace

std::string encode_png(const RgbImage& image) {
  stbi_write_png_compression_level = COMPRESSION_LEVEL;
  stbi_write_force_png_filter = ROW_FILTER;
  std::string bytes;
  constexpr int CHANNELS = 3;
  if (stbi_write_png_to_func(append, &bytes, image.width, image.height, CHANNELS, image.pixels.data(),
                             image.width * CHANNELS) == 0) {
    bytes.clear();
  }
  return bytes;
}
