// Any bytes as one record line: the scanner and the reference scanner must
// give the same ten values, bit for bit, and never a NaN; the scanner that
// reports its steps to the checker must give them too. Where the bytes begin
// with a line of the usual form, taken whole, that line must end at the first
// line feed and give the same values as the reference scanner.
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
  ValueRecord taken_values{};
  const std::size_t taken = scan_usual_record_line(line, taken_values);
  if (taken != 0) {
    const std::string_view taken_line = line.substr(0, taken);
    const ValueRecord taken_expected = reference::scan_record_line(taken_line);
    if (taken_line.find('\n') != taken - 1 || taken_line.find('\0') != std::string_view::npos) {
      std::fprintf(stderr, "line taken whole with %zu characters, not up to its first line feed\n", taken);
      std::abort();
    }
    for (std::size_t j = 0; j < taken_values.size(); ++j) {
      const auto bits = std::bit_cast<std::uint32_t>(taken_values[j]);
      const auto expected_bits = std::bit_cast<std::uint32_t>(taken_expected[j]);
      if (bits != expected_bits) {
        std::fprintf(stderr, "line taken whole, value %zu: %08x, reference %08x\n", j, bits, expected_bits);
        std::abort();
      }
    }
  }
  return 0;
}
