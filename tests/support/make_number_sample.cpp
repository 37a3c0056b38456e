// make-number-sample STRIDE FORM FIRST: writes to standard output a table
// of the exhaustive check's sample, the finite binary32 values among the
// bit patterns FIRST, FIRST + STRIDE, ... below 2^32, as FORM writes them
// ("shortest", the standard library's shortest text; "%.8E"; or "%.7E", the
// example's shape), ten to a record line under the grid point's index
// fields, the lines of one whole grid; then prints on standard error the
// pattern the next table starts at, or nothing after the last. The page's
// core must convert each such table to the native converter's bytes.
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr std::uint64_t VALUES_PER_TABLE = 32 * 32 * 33 * 10;

// The finite values among the patterns 0, stride, 2 x stride, ... below 2^32.
std::size_t write_value(float value, const char* form, char* text, std::size_t size) {
  if (std::strcmp(form, "shortest") == 0) {
    return static_cast<std::size_t>(std::to_chars(text, text + size, value).ptr - text);
  }
  return static_cast<std::size_t>(std::snprintf(text, size, form, static_cast<double>(value)));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 || std::atoi(argv[1]) <= 0) {
    std::fprintf(stderr, "Usage: make-number-sample STRIDE shortest|%%.8E|%%.7E FIRST\n");
    return 2;
  }
  const auto stride = static_cast<std::uint64_t>(std::atoi(argv[1]));
  std::string table;
  std::uint64_t written = 0;
  char text[64];
  std::uint64_t pattern = std::strtoull(argv[3], nullptr, 10);
  for (; pattern < (std::uint64_t{1} << 32) && written < VALUES_PER_TABLE; pattern += stride) {
    const float value = std::bit_cast<float>(static_cast<std::uint32_t>(pattern));
    if (!std::isfinite(value)) {
      continue;
    }
    if (written % 10 == 0) {  // two spaces, as every line of the example starts
      const std::uint64_t record = written / 10;
      const int length =
          std::snprintf(text, sizeof text, "  %d %d %d", static_cast<int>(record / (32 * 33) + 1),
                        static_cast<int>(record / 33 % 32 + 1), static_cast<int>(record % 33 + 1));
      table.append(text, static_cast<std::size_t>(length));
    }
    table += ' ';
    table.append(text, write_value(value, argv[2], text, sizeof text));
    if (++written % 10 == 0) {
      table += '\n';
    }
  }
  if (written % 10 != 0) {
    table += '\n';
  }
  std::fwrite(table.data(), 1, table.size(), stdout);
  if (pattern < (std::uint64_t{1} << 32)) {
    std::fprintf(stderr, "%llu\n", static_cast<unsigned long long>(pattern));
  }
  return 0;
}
