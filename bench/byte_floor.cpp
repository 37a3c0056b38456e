// The byte-touching floor: reads the whole input in 64 KiB blocks, looks at
// every byte once (counts the line feeds) and writes as many bytes as the
// converter does. What any converter of the table must at least spend.
#include <cstdio>
#include <cstring>

int main() {
  static char block[64 * 1024];
  std::FILE* input = std::fopen("garvo_data.txt", "rb");
  std::FILE* output = std::fopen("garvo_data.dat", "wb");
  if (input == nullptr || output == nullptr) {
    return 1;
  }
  std::setvbuf(input, nullptr, _IONBF, 0);
  std::setvbuf(output, nullptr, _IONBF, 0);
  unsigned long line_feeds = 0;
  for (std::size_t got = 0; (got = std::fread(block, 1, sizeof block, input)) > 0;) {
    for (std::size_t k = 0; k < got; ++k) {
      line_feeds += block[k] == '\n' ? 1 : 0;
    }
  }
  // The count goes into the output, so that the loop that makes it stays.
  std::memset(block, 0, sizeof block);
  std::memcpy(block, &line_feeds, sizeof line_feeds);
  for (long left = 1'351'680; left > 0; left -= static_cast<long>(sizeof block)) {
    const auto count = static_cast<std::size_t>(left < static_cast<long>(sizeof block) ? left : sizeof block);
    if (std::fwrite(block, 1, count, output) != count) {
      return 1;
    }
  }
  return std::fclose(output) == 0 && std::fclose(input) == 0 ? 0 : 1;
}
