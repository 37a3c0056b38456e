/*
 * Times the conversion at four depths: parsing single numbers, scanning separate record lines,
 * taking lines straight out of a whole table in memory, and converting file to file. Apart from
 * the single numbers, the input comes from the table at GARVO_EXAMPLE_INPUT, as it stands or
 * rewritten with shortest decimals. Texts are built before the timed loops, and the counters turn
 * the count of one pass into a time per line or number.
 */
#include <benchmark/benchmark.h>

#include <charconv>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "convert/conversion.hpp"
#include "convert/record_line_scanner.hpp"

namespace {

// Record lines as the run hands them to the scanner: the example table's
// lines, less the two characters dropped before each but the first.
std::vector<std::string> example_record_lines(std::size_t count) {
  std::ifstream input(GARVO_EXAMPLE_INPUT, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; lines.size() < count && std::getline(input, line);) {
    // getline strips the line feed, so it is put back. A later line of fewer than two characters
    // would make substr throw.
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
  // The library multiplies the count by the iterations, divides by the time and inverts: 1024
  // lines passed 10 times in 1 ms give about 98 ns a line.
  state.counters["time_per_line"] =
      benchmark::Counter(static_cast<double>(lines.size()),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(scan_record_lines);

std::string example_table() {
  std::ifstream input(GARVO_EXAMPLE_INPUT, std::ios::binary);
  std::ostringstream text;
  text << input.rdbuf();
  return text.str();
}

// The example's values as a script prints them: shortest texts, mostly
// plain decimals of varying length, single spaces.
std::string plain_decimal_table() {
  std::istringstream example(example_table());
  std::string table;
  for (std::string line; std::getline(example, line);) {
    std::istringstream fields(line);
    std::string field;
    // With the space put before each field, this makes the two leading spaces that the +2 in
    // take_usual_lines steps over.
    table += " ";
    for (int k = 0; fields >> field; ++k) {
      char text[32];
      // The value must be a float: to_chars then gives the shortest text that reads back to the
      // same float, so -1.2500000E+01 becomes -12.5.
      const float value = std::strtof(field.c_str(), nullptr);
      table += ' ';
      table.append(text, k < LEADING_FIELD_COUNT
                             ? field.size()
                             : static_cast<std::size_t>(std::to_chars(text, text + 32, value).ptr - text));
      // For a leading field the append only made room of the right length; the field's own text
      // now fills it, unconverted.
      if (k < LEADING_FIELD_COUNT) {
        table.replace(table.size() - field.size(), field.size(), field);
      }
    }
    table += '\n';
  }
  return table;
}

// The whole table's record lines taken where they lie, as the run takes
// them, two characters dropped after each.
void take_usual_lines(benchmark::State& state, const std::string& table) {
  std::size_t lines = 0;
  for (auto _ : state) {
    ValueRecord values{};
    // Reset on each pass, since the counter below expects the lines of one pass.
    lines = 0;
    for (std::size_t at = 0; at < table.size(); ++lines) {
      const std::size_t taken = scan_usual_record_line(std::string_view(table).substr(at, 1023), values);
      if (taken == 0) {
        state.SkipWithError("a line was not of the usual form");
        return;
      }
      // The taken length includes the line feed, so the two characters skipped are the next line's
      // first. After the last line this goes past the table's size, which ends the loop.
      at += taken + 2;
      benchmark::DoNotOptimize(values);
    }
  }
  state.counters["time_per_line"] =
      benchmark::Counter(static_cast<double>(lines),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void take_usual_example_lines(benchmark::State& state) {
  // Static, because the library may call this function several times while it settles the
  // iteration count. The first line's two characters go here, as no earlier line drops them.
  static const std::string table = example_table().substr(2);
  take_usual_lines(state, table);
}
BENCHMARK(take_usual_example_lines)->Unit(benchmark::kMillisecond);

void take_usual_plain_lines(benchmark::State& state) {
  static const std::string table = plain_decimal_table().substr(2);
  take_usual_lines(state, table);
}
BENCHMARK(take_usual_plain_lines)->Unit(benchmark::kMillisecond);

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
  // The random number keeps runs at the same time from writing to one file.
  const auto output = std::filesystem::temp_directory_path() /
                      ("garvo-bench-" + std::to_string(std::random_device{}()) + ".dat");
  std::string errors;
  for (auto _ : state) {
    if (convert_table(GARVO_EXAMPLE_INPUT, output, errors) != 0) {
      state.SkipWithError(errors.c_str());
      // Leaving by break, not return, still reaches the removal of the output.
      break;
    }
  }
  std::filesystem::remove(output);
  // The rate counts bytes of input text, not of the values written.
  state.SetBytesProcessed(
      static_cast<std::int64_t>(state.iterations() * std::filesystem::file_size(GARVO_EXAMPLE_INPUT)));
}
BENCHMARK(convert_example_table)->Unit(benchmark::kMillisecond);

}  // namespace
