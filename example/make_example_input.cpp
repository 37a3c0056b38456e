// Writes the example table: one line for each of the 32 x 32 x 33 grid points,
// two spaces, the three grid indices and ten values in E format. The values
// come from integer arithmetic only, so every host writes the same file.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

std::uint32_t next_random(std::uint32_t& state) {
  state = state * 1664525U + 1013904223U;
  return state >> 8;
}

// A value such as -8.4147098E-03: eight significant digits, exponent -4 to +2.
void write_value(std::FILE* file, std::uint32_t& state) {
  const std::uint32_t mantissa = 10'000'000U + next_random(state) % 90'000'000U;
  const int exponent = static_cast<int>(next_random(state) % 7) - 4;
  const bool negative = next_random(state) % 3 == 0;
  std::fprintf(file, " %c%u.%07uE%c%02d", negative ? '-' : ' ', mantissa / 10'000'000U,
               mantissa % 10'000'000U, exponent < 0 ? '-' : '+', exponent < 0 ? -exponent : exponent);
}

constexpr const char* PROGRAM_NAME = "make-example-input";

void report_failure(const char* path) {
  std::fprintf(stderr, "%s: %s: %s\n", PROGRAM_NAME, path, std::strerror(errno));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::printf("Usage: %s OUTPUT\nWrites the example table, 33,792 record lines, to OUTPUT.\n",
                PROGRAM_NAME);
    return 0;
  }
  if (argc != 2 || (argv[1][0] == '-' && argv[1][1] != '\0')) {
    std::fprintf(stderr, "Usage: %s OUTPUT\n", PROGRAM_NAME);
    return 2;
  }
  std::FILE* file = std::fopen(argv[1], "wb");
  if (file == nullptr) {
    report_failure(argv[1]);
    return 1;
  }
  std::uint32_t state = 20261214U;
  for (int a = 1; a <= 32; ++a) {
    for (int b = 1; b <= 32; ++b) {
      for (int c = 1; c <= 33; ++c) {
        std::fprintf(file, "  %3d %3d %3d", a, b, c);
        for (int value = 0; value < 10; ++value) {
          write_value(file, state);
        }
        std::fputc('\n', file);
      }
    }
  }
  if (std::fclose(file) != 0) {
    report_failure(argv[1]);
    return 1;
  }
  return 0;
}
