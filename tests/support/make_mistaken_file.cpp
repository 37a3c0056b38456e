// make-mistaken-file SHAPE SIZE FILE: writes SIZE bytes of a file handed over
// by mistake, for bench/compare; with no arguments, lists the shapes.
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "mistaken_files.hpp"

int main(int argc, char** argv) {
  if (argc == 1) {
    for (const garvo_test::MistakenFile& shape : garvo_test::MISTAKEN_FILES) {
      std::printf("%s\n", shape.name);
    }
    return 0;
  }
  if (argc != 4) {
    std::fprintf(stderr, "usage: make-mistaken-file [SHAPE SIZE FILE]\n");
    return 2;
  }
  for (const garvo_test::MistakenFile& shape : garvo_test::MISTAKEN_FILES) {
    if (std::string_view(shape.name) != argv[1]) {
      continue;
    }
    const std::string bytes = garvo_test::mistaken_file(shape, std::strtoull(argv[2], nullptr, 10));
    std::FILE* file = std::fopen(argv[3], "wb");
    const bool written = file != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (file == nullptr || std::fclose(file) != 0 || !written) {
      std::fprintf(stderr, "make-mistaken-file: cannot write %s\n", argv[3]);
      return 2;
    }
    return 0;
  }
  std::fprintf(stderr, "make-mistaken-file: no shape %s\n", argv[1]);
  return 2;
}
