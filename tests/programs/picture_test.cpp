// garvo-dump --picture and --npy, and garvo-check --picture, as a user runs
// them; the pictures read back by Pillow and the numpy files by numpy, in
// tests/support/picture_check.py, against the value file they show.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "convert/table_input.hpp"
#include "convert/value_file.hpp"
#include "program_runner.hpp"
#include "test_support.hpp"

namespace {

using garvo_test::ProgramResult;
using garvo_test::read_file;
using garvo_test::run_converter;
using garvo_test::same_bytes;
using garvo_test::TemporaryDirectory;
using garvo_test::write_file;

// Runs the picture checker on the picture and the value file of the
// directory, with the outlined records and the numpy file named in
// `arguments`; its findings, or nothing when it found none.
std::string picture_problems(const TemporaryDirectory& directory, const std::string& picture,
                             const std::string& values, const std::vector<std::string>& arguments) {
  std::string command = GARVO_PYTHON " " GARVO_SOURCE_DIR "/tests/support/picture_check.py";
  for (const std::string& argument :
       std::vector<std::string>{(directory / picture).string(), (directory / values).string()}) {
    command += " '" + argument + "'";
  }
  for (const std::string& argument : arguments) {
    command += " '" + argument + "'";
  }
  const std::string findings = (directory / "findings.txt").string();
  const int status = std::system((command + " >'" + findings + "' 2>&1").c_str());
  return status == 0 ? std::string() : "status " + std::to_string(status) + ":\n" + read_file(findings);
}

// A record range as the checker takes it.
std::string records(int first, int last) { return std::to_string(first) + "-" + std::to_string(last); }

void put_value(std::string& bytes, float value) {
  const auto bits = std::bit_cast<std::uint32_t>(value);
  for (int k = 0; k < 4; ++k) {
    bytes += static_cast<char>(bits >> (8 * k));
  }
}

// Values of every kind a panel must show: a gradient over the grid, random
// bit patterns of every magnitude, values among NaN and the infinities, a
// flat field, a field with no finite value, the two ends of the binary32
// range with subnormals between them, and noise.
std::string known_grid(unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> unit(-1.0F, 1.0F);
  std::normal_distribution<float> noise(0.0F, 3.0F);
  constexpr float NOT_A_NUMBER = std::numeric_limits<float>::quiet_NaN();
  constexpr float INFINITY_VALUE = std::numeric_limits<float>::infinity();
  constexpr float GREATEST = std::numeric_limits<float>::max();
  std::string bytes;
  for (int record = 0; record < RECORD_COUNT; ++record) {
    float finite_bits = NOT_A_NUMBER;
    while (!std::isfinite(finite_bits)) {
      finite_bits = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
    }
    const int special = static_cast<int>(random() % 10);
    const float among_specials = special == 0   ? NOT_A_NUMBER
                                 : special == 1 ? INFINITY_VALUE
                                 : special == 2 ? -INFINITY_VALUE
                                                : unit(random);
    const float ends = record == 7 ? GREATEST
                       : record == 1000
                           ? -GREATEST
                           : std::numeric_limits<float>::denorm_min() * static_cast<float>(record % 5);
    const float fields[VALUE_FIELD_COUNT] = {static_cast<float>(record) / 7.0F,
                                             finite_bits,
                                             among_specials,
                                             1.0F,
                                             NOT_A_NUMBER,
                                             ends,
                                             noise(random),
                                             noise(random) * 1e-30F,
                                             noise(random) * 1e30F,
                                             static_cast<float>(record % 97)};
    for (const float value : fields) {
      put_value(bytes, value);
    }
  }
  return bytes;
}

TEST(Picture, ColoursEachGridPointAsItsValueAndWritesTheNumpyGrid) {
  TemporaryDirectory directory;
  for (const unsigned seed : {1U, 2U}) {
    write_file(directory / "values.dat", known_grid(seed));
    const ProgramResult result = run_converter(
        directory, {.arguments = {"--picture", "values.png", "--npy", "values.npy", "values.dat"},
                    .program = GARVO_DUMP_PATH});
    ASSERT_EQ(0, result.status) << result.standard_error;
    EXPECT_EQ("", result.standard_output + result.standard_error);
    EXPECT_EQ("", picture_problems(directory, "values.png", "values.dat",
                                   {"--npy", (directory / "values.npy").string()}));
  }
}

// The example table with line `duplicated` (from 1) twice, ending after
// `kept` lines.
std::string shifted_and_short(const std::string& table, int duplicated, int kept) {
  std::string lines;
  std::size_t at = 0;
  for (int line = 1; line <= kept; ++line) {
    const std::size_t end = table.find('\n', at) + 1;
    lines += table.substr(at, end - at);
    if (line != duplicated) {
      at = end;
    } else {
      duplicated = 0;  // the next line is the same line again
    }
  }
  return lines;
}

// A line twice makes one grid-index warning, about the record read from the
// copy and the records shifted after it; a table that ends early makes a
// short-table warning about the records that repeat the last. The picture
// shows the converter's values with exactly those records outlined.
TEST(Picture, OutlinesTheRecordsTheCheckWarnsAbout) {
  TemporaryDirectory directory;
  ASSERT_EQ(0,
            run_converter(directory, {.arguments = {"example.txt"}, .program = GARVO_MAKE_EXAMPLE_INPUT_PATH})
                .status);
  const std::string example = read_file(directory / "example.txt");
  std::mt19937 random(31);
  for (int round = 0; round < 2; ++round) {
    const int duplicated = 2 + static_cast<int>(random() % 30000);
    const int kept = 31000 + static_cast<int>(random() % 2700);
    write_file(directory / "table.txt", shifted_and_short(example, duplicated, kept));
    const ProgramResult converted = run_converter(directory, {.arguments = {"table.txt", "table.dat"}});
    ASSERT_EQ(0, converted.status) << converted.standard_error;
    const ProgramResult checked = run_converter(
        directory, {.arguments = {"--picture", "table.png", "table.txt"}, .program = GARVO_CHECK_PATH});
    EXPECT_EQ(1, checked.status) << checked.standard_error;
    EXPECT_NE(std::string::npos, checked.standard_output.find("appears twice [grid-index]"));
    EXPECT_NE(std::string::npos, checked.standard_output.find("[short-table]"));
    EXPECT_EQ("", picture_problems(directory, "table.png", "table.dat",
                                   {records(duplicated, kept - 1), records(kept, RECORD_COUNT - 1)}))
        << "line " << duplicated << " twice, " << kept << " lines";
  }
}

// The README's two pictures are what its commands make, byte for byte: the
// same value file gives the same PNG file on every host.
TEST(Picture, DocumentedPicturesAreWhatTheirCommandsMake) {
  TemporaryDirectory directory;
  ASSERT_EQ(
      0, run_converter(directory, {.arguments = {"garvo_data.txt"}, .program = GARVO_MAKE_EXAMPLE_INPUT_PATH})
             .status);
  ASSERT_EQ(0, run_converter(directory).status);
  const ProgramResult dumped = run_converter(
      directory, {.arguments = {"--picture", "example.png", "garvo_data.dat"}, .program = GARVO_DUMP_PATH});
  ASSERT_EQ(0, dumped.status) << dumped.standard_error;
  EXPECT_TRUE(
      same_bytes(read_file(GARVO_SOURCE_DIR "/doc/example.png"), read_file(directory / "example.png")));

  const std::string example = read_file(directory / "garvo_data.txt");
  write_file(directory / "duplicated-line.txt", shifted_and_short(example, 10002, RECORD_COUNT + 1));
  const ProgramResult checked = run_converter(
      directory, {.arguments = {"--picture", "example-duplicated-line.png", "duplicated-line.txt"},
                  .program = GARVO_CHECK_PATH});
  ASSERT_EQ(1, checked.status) << checked.standard_error;
  EXPECT_TRUE(same_bytes(read_file(GARVO_SOURCE_DIR "/doc/example-duplicated-line.png"),
                         read_file(directory / "example-duplicated-line.png")));
}

// A picture or numpy file that cannot be written is reported, with status 1;
// "-" writes it to standard output.
TEST(Picture, OutputsThatCannotBeWrittenAndStandardOutput) {
  TemporaryDirectory directory;
  write_file(directory / "values.dat", known_grid(3));
  for (const char* option : {"--picture", "--npy"}) {
    const ProgramResult missing = run_converter(
        directory, {.arguments = {option, "missing/out", "values.dat"}, .program = GARVO_DUMP_PATH});
    EXPECT_EQ(1, missing.status);
    EXPECT_EQ("garvo-dump: missing/out: No such file or directory\n", missing.standard_error);
    const ProgramResult streamed =
        run_converter(directory, {.arguments = {option, "-", "values.dat"}, .program = GARVO_DUMP_PATH});
    EXPECT_EQ(0, streamed.status) << streamed.standard_error;
    EXPECT_TRUE(
        streamed.standard_output.starts_with(option == std::string("--npy") ? "\x93NUMPY" : "\x89PNG"));
  }
  write_file(directory / "short.dat", "short");
  const ProgramResult short_file = run_converter(directory, {.arguments = {"--picture", "out.png", "-"},
                                                             .program = GARVO_DUMP_PATH,
                                                             .standard_input = directory / "short.dat"});
  EXPECT_EQ(1, short_file.status);
  EXPECT_EQ("garvo-dump: <stdin>: not a value file: 5 bytes, not 1,351,680\n", short_file.standard_error);
  EXPECT_FALSE(std::filesystem::exists(directory / "out.png"));
}

}  // namespace
