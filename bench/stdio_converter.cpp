// A straightforward stdio rendition of the converter, as a yardstick: line
// reads with fgets, two fgetc, fields with strtof, values written byte by
// byte with fputc. Right on clean input only.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main() {
  std::FILE* input = std::fopen("garvo_data.txt", "r");
  std::FILE* output = std::fopen("garvo_data.dat", "wb");
  if (input == nullptr || output == nullptr) {
    return 1;
  }
  char line[1024] = {};
  for (int record = 0; record < 32 * 32 * 33; ++record) {
    std::fgets(line, sizeof line, input);
    const char* cursor = line;
    float value = 1.0F;
    for (int field = 0; field < 13; ++field) {
      while (*cursor == ' ') {
        ++cursor;
      }
      char* end = nullptr;
      const float parsed = std::strtof(cursor, &end);
      if (end != cursor) {
        value = parsed;
      }
      while (*cursor != '\0' && *cursor != ' ') {
        ++cursor;
      }
      if (field >= 3) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        for (int k = 0; k < 4; ++k) {
          std::fputc(static_cast<int>((bits >> (8 * k)) & 0xFF), output);
        }
      }
    }
    std::fgetc(input);
    std::fgetc(input);
  }
  return std::fclose(output) == 0 && std::fclose(input) == 0 ? 0 : 1;
}
