// Every finite binary32 value, written as its shortest text and as %.8E,
// must read back to exactly its own bits. Tens of minutes of CPU: run by hand
// or with `ctest -L exhaustive`, never in the default test run. Given a
// stride N, it checks every Nth bit pattern only: the sample the default
// test run takes.
#include <bit>
#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <thread>
#include <vector>

#include "record_line_scanner.hpp"

namespace {

struct Tally {
  std::uint64_t checked = 0;
  std::uint64_t wrong = 0;
};

bool reads_back(std::string_view text, std::uint32_t bits) {
  const auto value = parse_number(text);
  return value && std::bit_cast<std::uint32_t>(*value) == bits;
}

void report(std::string_view form, std::string_view text, std::uint32_t bits) {
  const auto value = parse_number(text);
  std::fprintf(stderr, "%.*s %08" PRIx32 " as \"%.*s\" reads back as %08" PRIx32 "\n",
               static_cast<int>(form.size()), form.data(), bits, static_cast<int>(text.size()), text.data(),
               value ? std::bit_cast<std::uint32_t>(*value) : 0xFFFFFFFFU);
}

// Checks the bit patterns first, first + stride, ... below 2^32.
Tally check(std::uint64_t first, std::uint64_t stride) {
  Tally tally;
  char text[64];
  for (std::uint64_t pattern = first; pattern < (std::uint64_t{1} << 32); pattern += stride) {
    const auto bits = static_cast<std::uint32_t>(pattern);
    const float value = std::bit_cast<float>(bits);
    if (!std::isfinite(value)) {
      continue;
    }
    ++tally.checked;
    const auto shortest = std::to_chars(text, text + sizeof text, value);
    const std::string_view shortest_text(text, static_cast<std::size_t>(shortest.ptr - text));
    if (!reads_back(shortest_text, bits)) {
      ++tally.wrong;
      if (tally.wrong <= 10) report("shortest", shortest_text, bits);
    }
    const int length = std::snprintf(text, sizeof text, "%.8E", static_cast<double>(value));
    const std::string_view e_format_text(text, static_cast<std::size_t>(length));
    if (!reads_back(e_format_text, bits)) {
      ++tally.wrong;
      if (tally.wrong <= 10) report("%.8E", e_format_text, bits);
    }
  }
  return tally;
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t stride = 1;
  if (argc > 2 ||
      (argc == 2 &&
       (std::from_chars(argv[1], argv[1] + std::strlen(argv[1]), stride).ec != std::errc{} || stride == 0))) {
    std::fprintf(stderr, "usage: exhaustive_number_check [STRIDE]\n");
    return 2;
  }
  const unsigned threads = std::max(1U, std::thread::hardware_concurrency());
  std::vector<Tally> tallies(threads);
  std::vector<std::thread> workers;
  for (unsigned k = 0; k < threads; ++k) {
    workers.emplace_back(
        [&tallies, k, threads, stride] { tallies[k] = check(k * stride, threads * stride); });
  }
  Tally total;
  for (unsigned k = 0; k < threads; ++k) {
    workers[k].join();
    total.checked += tallies[k].checked;
    total.wrong += tallies[k].wrong;
  }
  std::printf("%" PRIu64 " finite binary32 values, each in two forms: %" PRIu64 " read back wrong\n",
              total.checked, total.wrong);
  return total.wrong == 0 ? 0 : 1;
}
