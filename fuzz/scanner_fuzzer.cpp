// Any bytes as one record line: the scanner and the reference scanner must
// give the same ten values, bit for bit, and never a NaN; the scanner that
// reports its steps to the checker must give them too.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "record_line_scanner.hpp"
#include "reference_scanner.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const ValueRecord values = scan_record_line(line);
  const ValueRecord expected = reference::scan_record_line(line);
  RecordLineReport report;
  const ValueRecord reported = scan_record_line(line, report);
  for (std::size_t j = 0; j < values.size(); ++j) {
    const auto bits = std::bit_cast<std::uint32_t>(values[j]);
    const auto expected_bits = std::bit_cast<std::uint32_t>(expected[j]);
    if (std::isnan(values[j]) || bits != expected_bits || bits != std::bit_cast<std::uint32_t>(reported[j])) {
      std::fprintf(stderr, "value %zu: scanner %08x, reference %08x\n", j, bits, expected_bits);
      std::abort();
    }
  }
  return 0;
}
