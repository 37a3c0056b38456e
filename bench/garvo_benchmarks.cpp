#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "conversion.hpp"
#include "record_line_scanner.hpp"

namespace {

// Record lines as the run hands them to the scanner: the example table's
// lines, less the two characters dropped before each but the first.
std::vector<std::string> example_record_lines(std::size_t count) {
  std::ifstream input(GARVO_EXAMPLE_INPUT, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; lines.size() < count && std::getline(input, line);) {
    lines.push_back((lines.empty() ? line : line.substr(2)) + "\n");
  }
  return lines;
}

void scan_record_lines(benchmark::State& state) {
  const std::vector<std::string> lines = example_record_lines(1024);
  std::size_t bytes = 0;
  for (const auto& line : lines) {
    bytes += line.size();
  }
  for (auto _ : state) {
    for (const auto& line : lines) {
      benchmark::DoNotOptimize(scan_record_line(line));
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.counters["time_per_line"] =
      benchmark::Counter(static_cast<double>(lines.size()),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(scan_record_lines);

void parse_typical_numbers(benchmark::State& state) {
  const std::vector<std::string> numbers = {"0.0000000E+00",
                                            "8.4147098E-03",
                                            "-1.2500000E+01",
                                            " 2.5043132E+02",
                                            "-1.3369152E+01",
                                            "1.0272014E-04",
                                            "1",
                                            "42",
                                            "-7.5",
                                            "3.14159265",
                                            "1e-5",
                                            "123456789",
                                            "0.5",
                                            "-0",
                                            "9.9999999E+02"};
  for (auto _ : state) {
    for (const auto& number : numbers) {
      benchmark::DoNotOptimize(parse_number(number));
    }
  }
  state.counters["time_per_number"] =
      benchmark::Counter(static_cast<double>(numbers.size()),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(parse_typical_numbers);

void convert_example_table(benchmark::State& state) {
  const auto output = std::filesystem::temp_directory_path() /
                      ("garvo-bench-" + std::to_string(std::random_device{}()) + ".dat");
  std::string errors;
  for (auto _ : state) {
    if (convert_table(GARVO_EXAMPLE_INPUT, output, errors) != 0) {
      state.SkipWithError(errors.c_str());
      break;
    }
  }
  std::filesystem::remove(output);
  state.SetBytesProcessed(
      static_cast<std::int64_t>(state.iterations() * std::filesystem::file_size(GARVO_EXAMPLE_INPUT)));
}
BENCHMARK(convert_example_table)->Unit(benchmark::kMillisecond);

}  // namespace
