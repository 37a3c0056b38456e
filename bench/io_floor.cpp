// The I/O floor: reads the whole input in 64 KiB blocks and writes as many
// bytes as the converter does, parsing nothing.
#include <cstdio>

int main() {
  static char block[64 * 1024];
  std::FILE* input = std::fopen("garvo_data.txt", "rb");
  std::FILE* output = std::fopen("garvo_data.dat", "wb");
  if (input == nullptr || output == nullptr) {
    return 1;
  }
  std::setvbuf(input, nullptr, _IONBF, 0);
  std::setvbuf(output, nullptr, _IONBF, 0);
  while (std::fread(block, 1, sizeof block, input) > 0) {
  }
  for (long left = 1'351'680; left > 0; left -= static_cast<long>(sizeof block)) {
    const auto count = static_cast<std::size_t>(left < static_cast<long>(sizeof block) ? left : sizeof block);
    if (std::fwrite(block, 1, count, output) != count) {
      return 1;
    }
  }
  return std::fclose(output) == 0 && std::fclose(input) == 0 ? 0 : 1;
}
