// Every finite binary32 value, written as its shortest text and as %.8E,
// must read back to exactly its own bits, alone and ten at a time in a
// record line of the usual form, which the run takes where it lies; as %.7E,
// the example's shape, it must give the nearest binary32 to that text. Tens
// of minutes of CPU: run by hand or with `ctest -L exhaustive`, never in the
// default test run. Given a stride N, it checks every Nth bit pattern only:
// the sample the default test run takes.
#include <bit>
#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "convert/record_line_scanner.hpp"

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

// Numbers of one form, ten at a time in a record line of the usual form,
// each against the bits it must give.
class UsualLines {
 public:
  explicit UsualLines(const char* form) : form_(form) {}

  void add(std::string_view text, std::uint32_t bits, Tally& tally) {
    line_ += ' ';
    line_ += text;
    bits_[count_++] = bits;
    if (count_ == VALUE_FIELD_COUNT) {
      check(tally);
    }
  }

  // The last numbers, the line filled up with zeros.
  void finish(Tally& tally) {
    while (count_ > 0) {
      add("0", 0, tally);
    }
  }

 private:
  void check(Tally& tally) {
    line_ += '\n';
    const std::size_t length = line_.size();
    line_ += "  1 1 2 1 2 3 4 5 6 7 8 9 10\n";  // what follows it in the input
    ValueRecord values{};
    const std::size_t taken = scan_usual_record_line(line_, values);
    for (int k = 0; k < VALUE_FIELD_COUNT; ++k) {
      if (taken != length || std::bit_cast<std::uint32_t>(values[k]) != bits_[k]) {
        ++tally.wrong;
        if (tally.wrong <= 10) {
          std::fprintf(stderr,
                       "%s in a usual line, value %d: %08" PRIx32 " expected, line taken %zu of %zu: %s",
                       form_, k, bits_[k], taken, length, line_.substr(0, length).c_str());
        }
      }
    }
    line_ = "1 1 1";
    count_ = 0;
  }

  const char* form_;
  std::string line_ = "1 1 1";
  std::uint32_t bits_[VALUE_FIELD_COUNT]{};
  int count_ = 0;
};

// Checks the bit patterns first, first + stride, ... below 2^32.
Tally check(std::uint64_t first, std::uint64_t stride) {
  Tally tally;
  char text[64];
  UsualLines shortest_lines("shortest");
  UsualLines e_format_lines("%.8E");
  UsualLines example_shape_lines("%.7E");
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
    shortest_lines.add(shortest_text, bits, tally);
    const int length = std::snprintf(text, sizeof text, "%.8E", static_cast<double>(value));
    const std::string_view e_format_text(text, static_cast<std::size_t>(length));
    if (!reads_back(e_format_text, bits)) {
      ++tally.wrong;
      if (tally.wrong <= 10) report("%.8E", e_format_text, bits);
    }
    e_format_lines.add(e_format_text, bits, tally);
    // Eight digits may not tell the value: the line must give the nearest
    // binary32 to the text, as the standard library's conversion does.
    const int example_length = std::snprintf(text, sizeof text, "%.7E", static_cast<double>(value));
    float nearest = 0.0F;
    std::from_chars(text, text + example_length, nearest);
    example_shape_lines.add(std::string_view(text, static_cast<std::size_t>(example_length)),
                            std::bit_cast<std::uint32_t>(nearest), tally);
  }
  shortest_lines.finish(tally);
  e_format_lines.finish(tally);
  example_shape_lines.finish(tally);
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
  std::printf("%" PRIu64 " finite binary32 values, each in three forms, alone and in usual lines: %" PRIu64
              " read back wrong\n",
              total.checked, total.wrong);
  return total.wrong == 0 ? 0 : 1;
}
