// Any bytes as the text of the record line buffer: the scanner, given the
// record line up to the first zero byte as the run gives it, and the
// reference scanner must give the same ten values, bit for bit, and never a
// NaN; the scanner that reports its steps to the checker must give them too,
// with the same field and number offsets as the reference. Where the bytes
// begin with a line of the usual form, taken whole, that line must end at
// the first line feed and give the same values as the reference scanner.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "convert/grid_check.hpp"
#include "convert/record_line_scanner.hpp"
#include "convert/table_input.hpp"
#include "reference_scanner.hpp"

namespace {

bool same_bits(float a, float b) {
  return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

bool same_step(const FieldReport& a, const FieldReport& b) {
  return a.start == b.start && a.end == b.end && a.found == b.found && a.number_start == b.number_start &&
         a.number_end == b.number_end && same_bits(a.value, b.value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string_view line = record_line(text);
  const ValueRecord values = scan_record_line(line);
  RecordLineReport expected_report;
  const ValueRecord expected = reference::scan_record_line(text, &expected_report);
  RecordLineReport report;
  const ValueRecord reported = scan_record_line(line, report);
  for (std::size_t j = 0; j < values.size(); ++j) {
    const auto bits = std::bit_cast<std::uint32_t>(values[j]);
    const auto expected_bits = std::bit_cast<std::uint32_t>(expected[j]);
    if (std::isnan(values[j]) || bits != expected_bits || !same_bits(values[j], reported[j])) {
      std::fprintf(stderr, "value %zu: scanner %08x, reference %08x\n", j, bits, expected_bits);
      std::abort();
    }
  }
  for (std::size_t step = 0; step < report.size(); ++step) {
    const FieldReport& a = report[step];
    const FieldReport& b = expected_report[step];
    if (!same_step(a, b)) {
      std::fprintf(stderr,
                   "field step %zu: scanner field %zu-%zu number %d %zu-%zu, "
                   "reference field %zu-%zu number %d %zu-%zu\n",
                   step + 1, a.start, a.end, a.found, a.number_start, a.number_end, b.start, b.end, b.found,
                   b.number_start, b.number_end);
      std::abort();
    }
  }
  ValueRecord taken_values{};
  const std::size_t taken = scan_usual_record_line(text, taken_values);
  if (taken != 0) {
    const std::string_view taken_line = text.substr(0, taken);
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
  // Index fields delimited by the grid's patterns, as the converter has
  // them delimited, where they hold them: the same line and values.
  const IndexFieldPatterns expected_fields = {&INDEX_PATTERNS[1], &INDEX_PATTERNS[1], &INDEX_PATTERNS[2]};
  ValueRecord patterned_values{};
  bool as_expected = false;
  if (scan_usual_record_line(text, patterned_values, expected_fields, as_expected) != taken ||
      (taken != 0 && !std::equal(patterned_values.begin(), patterned_values.end(), taken_values.begin(),
                                 [](float a, float b) { return same_bits(a, b); }))) {
    std::fprintf(stderr, "line taken whole by the index patterns differs from the line counted\n");
    std::abort();
  }
  return 0;
}
