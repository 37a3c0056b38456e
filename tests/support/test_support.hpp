// Temporary directories, files and value records for the tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "convert/record_line_scanner.hpp"
#include "convert/table_input.hpp"

#if defined(__SANITIZE_ADDRESS__)
#define GARVO_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GARVO_SANITIZED 1
#endif
#endif

namespace garvo_test {

// Built with the address sanitizer, whose runtime changes what a program
// costs and cannot run under a tracer.
#ifdef GARVO_SANITIZED
inline constexpr bool SANITIZED = true;
#else
inline constexpr bool SANITIZED = false;
#endif

// How the programs end a line of text on this host.
#ifdef _WIN32
inline const std::string LINE_END = "\r\n";
#else
inline const std::string LINE_END = "\n";
#endif

// A fresh directory, removed with everything in it at the end of the test.
class TemporaryDirectory {
 public:
  TemporaryDirectory() {
    std::random_device random;
    path_ = std::filesystem::temp_directory_path() /
            ("garvo-test-" + std::to_string(random()) + std::to_string(random()));
    std::filesystem::create_directory(path_);
  }
  ~TemporaryDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::filesystem::path path_;
};

// Whether the tests run through an emulator of another processor or under
// the sanitizers, each of which makes a program several times slower: there
// the longest generated checks take a sample of their seeds and sizes, to
// stay within CI's time, and the native run takes them all.
#ifdef GARVO_EMULATOR
inline constexpr bool UNDER_AN_EMULATOR = sizeof(GARVO_EMULATOR) > 1;
#else
inline constexpr bool UNDER_AN_EMULATOR = false;
#endif
inline constexpr bool SAMPLED_RUN = UNDER_AN_EMULATOR || SANITIZED;

inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Compares two value files, naming the first byte where they differ rather
// than printing megabytes.
inline testing::AssertionResult same_bytes(const std::string& expected, const std::string& actual) {
  if (expected == actual) {
    return testing::AssertionSuccess();
  }
  const auto difference = std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end());
  return testing::AssertionFailure() << "sizes " << expected.size() << " and " << actual.size()
                                     << ", first difference at byte "
                                     << (difference.first - expected.begin());
}

// The new values up to some byte and the earlier file's after it: what an
// update in place leaves when it is stopped while it copies.
inline bool partly_copied(const std::string& file, const std::string& earlier, const std::string& values) {
  std::size_t common = 0;
  while (common < file.size() && common < values.size() && file[common] == values[common]) {
    ++common;
  }
  return file == values.substr(0, common) + (common < earlier.size() ? earlier.substr(common) : "");
}

inline std::uint32_t bits_of(float value) { return std::bit_cast<std::uint32_t>(value); }

// Record `index` of value file bytes, decoded little-endian.
inline ValueRecord record_at(const std::string& bytes, std::size_t index) {
  ValueRecord values{};
  for (std::size_t j = 0; j < values.size(); ++j) {
    std::uint32_t bits = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      bits |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes.at(index * 40 + j * 4 + k)))
              << (8 * k);
    }
    values[j] = std::bit_cast<float>(bits);
  }
  return values;
}

// The record that a line of numbered fields gives: 100k+1 to 100k+10.
inline ValueRecord numbered_record(int k) {
  ValueRecord values{};
  for (int j = 0; j < VALUE_FIELD_COUNT; ++j) {
    values[j] = static_cast<float>(100 * k + j + 1);
  }
  return values;
}

// "  k k k 100k+1 ... 100k+10": two spaces for the two dropped characters,
// three grid fields, then the ten values of numbered_record(k).
inline std::string numbered_line(int k, const std::string& line_end = "\n") {
  std::string line = "  ";
  for (int field = 0; field < LEADING_FIELD_COUNT + VALUE_FIELD_COUNT; ++field) {
    const int number = field < LEADING_FIELD_COUNT ? k : 100 * k + field - LEADING_FIELD_COUNT + 1;
    line.append(field == 0 ? "" : " ").append(std::to_string(number));
  }
  return line.append(line_end);
}

// A line whose index fields name record `record`'s grid point, as the
// example's do, followed by `values`.
inline std::string grid_line(int record, const std::string& values = "1 2 3 4 5 6 7 8 9 10") {
  const GridPoint point = grid_point(record);
  return "  " + std::to_string(point.a) + " " + std::to_string(point.b) + " " + std::to_string(point.c) +
         " " + values + "\n";
}

inline std::string numbered_lines(int first, int count, const std::string& line_end = "\n") {
  std::string text;
  for (int k = first; k < first + count; ++k) {
    text += numbered_line(k, line_end);
  }
  return text;
}

// The same lines with tabs for spaces, as a spreadsheet writes them: a table
// that --fix writes anew, each line as numbered_lines has it.
inline std::string tab_separated_lines(int first, int count) {
  std::string text = numbered_lines(first, count);
  std::replace(text.begin(), text.end(), ' ', '\t');
  return text;
}

inline ValueRecord all_values(float value) {
  ValueRecord values{};
  values.fill(value);
  return values;
}

}  // namespace garvo_test
