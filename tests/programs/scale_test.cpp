// Large and endless inputs through a named pipe: the run reads only what it
// needs, stays small, and writes what it writes for that much of the input.
// Files handed over by mistake, of every shape: each program's cost stays in
// step with the input's size, and its report stays short.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdint>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <tuple>

#include "convert/conversion.hpp"
#include "mistaken_files.hpp"
#include "program_runner.hpp"
#include "table/table_fix.hpp"
#include "test_support.hpp"

// The sanitizers' runtime alone is larger than the memory bound, and under an
// emulator the peak is the emulator's own.
constexpr bool CHECK_PEAK_MEMORY = !garvo_test::SANITIZED && garvo_test::EMULATOR.empty();

namespace {

using garvo_test::numbered_lines;
using garvo_test::read_file;
using garvo_test::run_converter;
using garvo_test::same_bytes;
using garvo_test::TemporaryDirectory;

constexpr long PEAK_MEMORY_LIMIT_KIB = 16 * 1024;
constexpr std::uint64_t ENDLESS = std::numeric_limits<std::uint64_t>::max();

// Chunk `index` of a generated input.
using Generator = std::function<std::string(std::uint64_t index)>;

std::string numbered_chunk(std::uint64_t index) {
  constexpr int LINES_PER_CHUNK = 1000;
  return numbered_lines(static_cast<int>(index % 1'000'000) * LINES_PER_CHUNK, LINES_PER_CHUNK);
}

// One line of number fields that never ends.
std::string single_line_chunk(std::uint64_t index) {
  return "  " + std::to_string(index) + " 1.5 -2.25e3 7 0.001 123456789 -0 9e9 ";
}

// Writes the first `limit` bytes of the generated input into the named pipe
// at `path`, or as much as its reader takes before it closes the pipe.
class PipeFeeder {
 public:
  PipeFeeder(std::filesystem::path path, const Generator& generate, std::uint64_t limit)
      : path_(std::move(path)), helper_([this, &generate, limit](Fed& fed) { feed(generate, limit, fed); }) {}
  ~PipeFeeder() {
    // A reader that never came would leave the writer waiting in open(): a
    // reader that opens and closes at once lets it on, to find the pipe closed.
    const int unblock = open(path_.c_str(), O_RDONLY | O_NONBLOCK);
    if (unblock >= 0) {
      close(unblock);
    }
    helper_.wait();
  }
  PipeFeeder(const PipeFeeder&) = delete;
  PipeFeeder& operator=(const PipeFeeder&) = delete;

  std::uint64_t written() { return helper_.shared().written; }
  std::uint64_t pipe_capacity() { return helper_.shared().pipe_capacity; }

 private:
  // Read while the feeder may still be finding the pipe closed.
  struct Fed {
    std::atomic<std::uint64_t> written = 0;
    std::atomic<std::uint64_t> pipe_capacity = 0;
  };

  void feed(const Generator& generate, std::uint64_t limit, Fed& fed) {
    std::signal(SIGPIPE, SIG_IGN);
    const int pipe = open(path_.c_str(), O_WRONLY);
    if (pipe < 0) {
      return;
    }
    fed.pipe_capacity = static_cast<std::uint64_t>(std::max(fcntl(pipe, F_GETPIPE_SZ), 0));
    for (std::uint64_t index = 0; fed.written < limit; ++index) {
      const std::string chunk = generate(index);
      const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), limit - fed.written));
      const ssize_t count = write(pipe, chunk.data(), size);
      if (count != static_cast<ssize_t>(size)) {
        break;  // the reader has closed the pipe
      }
      fed.written += size;
    }
    close(pipe);
  }

  std::filesystem::path path_;
  garvo_test::HelperProcess<Fed> helper_;
};

class Scale : public testing::Test {
 protected:
  static void SetUpTestSuite() { std::signal(SIGPIPE, SIG_IGN); }

  // The value file for the first `limit` bytes of the generated input,
  // converted in this process.
  static std::string expected_output(const Generator& generate, std::uint64_t limit) {
    TemporaryDirectory directory;
    mkfifo((directory / "garvo_data.txt").c_str(), 0600);
    std::string errors;
    {
      PipeFeeder feeder(directory / "garvo_data.txt", generate, limit);
      EXPECT_EQ(0, convert_table(directory / "garvo_data.txt", directory / "garvo_data.dat", errors));
    }
    return read_file(directory / "garvo_data.dat");
  }

  // Runs the program on the generated input through a named pipe; checks its
  // peak memory and that it stopped reading early; returns the value file.
  // `read_by_run` is what the run needs of the input: it may read one block
  // ahead, and the pipe holds what was fed but never read.
  static std::string converted_through_pipe(const Generator& generate, std::uint64_t limit,
                                            std::uint64_t read_by_run) {
    TemporaryDirectory directory;
    mkfifo((directory / "garvo_data.txt").c_str(), 0600);
    const auto report = directory.path().parent_path() / (directory.path().filename().string() + ".rss");
    garvo_test::ProgramResult result;
    std::uint64_t written = 0;
    std::uint64_t pipe_capacity = 0;
    {
      PipeFeeder feeder(directory / "garvo_data.txt", generate, limit);
      result = run_converter(directory, {.peak_memory_report = report});
      written = feeder.written();
      pipe_capacity = feeder.pipe_capacity();
    }
    EXPECT_EQ(0, result.status) << result.standard_error;
    const long peak_kib = std::stol(read_file(report));  // the first of the launcher's figures
    std::filesystem::remove(report);
    RecordProperty("peak_memory_kib", std::to_string(peak_kib));
    std::cout << "peak resident memory: " << peak_kib << " KiB; bytes fed before the pipe closed: " << written
              << "\n";
    if (CHECK_PEAK_MEMORY) {
      EXPECT_LE(peak_kib, PEAK_MEMORY_LIMIT_KIB);
    }
    EXPECT_LE(written, read_by_run + INPUT_BLOCK_SIZE + pipe_capacity + generate(0).size())
        << "the run read past what it needs";
    return read_file(directory / "garvo_data.dat");
  }
};

TEST_F(Scale, EndlessPipeOfLines) {
  const std::uint64_t read_by_run = numbered_lines(0, RECORD_COUNT).size() + DISCARD_COUNT;
  EXPECT_TRUE(same_bytes(expected_output(numbered_chunk, read_by_run),
                         converted_through_pipe(numbered_chunk, ENDLESS, read_by_run)));
}

TEST_F(Scale, GibibyteOfLines) {
  const std::uint64_t read_by_run = numbered_lines(0, RECORD_COUNT).size() + DISCARD_COUNT;
  EXPECT_TRUE(same_bytes(expected_output(numbered_chunk, read_by_run),
                         converted_through_pipe(numbered_chunk, 1ULL << 30, read_by_run)));
}

TEST_F(Scale, HundredMegabyteLineWithoutLineFeed) {
  const std::uint64_t read_by_run = std::uint64_t{RECORD_COUNT} * (LINE_BUFFER_SIZE - 1 + DISCARD_COUNT);
  EXPECT_TRUE(same_bytes(expected_output(single_line_chunk, read_by_run),
                         converted_through_pipe(single_line_chunk, 100'000'000, read_by_run)));
}

// Eight mebibytes: a cost that grows with the square of a line's length takes
// minutes there, one in step with it a fraction of a second; under an
// emulator or the sanitizers, one.
const std::size_t MISTAKEN_FILE_SIZE = (garvo_test::SAMPLED_RUN ? 1 : 8) << 20;

enum class Run { check, fix, convert };

struct MistakenRun {
  Run run;
  const char* name;
  long peak_memory_limit_kib;
};

// The converter reads a table as a stream; the check holds a table of up to
// READING_LIMIT bytes whole, with its reading, and the fix the table and its
// fixed copy.
const MistakenRun MISTAKEN_RUNS[] = {
    {Run::check, "check", 64 * 1024},
    {Run::fix, "fix", 64 * 1024},
    {Run::convert, "convert", PEAK_MEMORY_LIMIT_KIB},
};

// Far beyond what any of these runs takes, even under the sanitizers or an
// emulator: only a run that hangs reaches it.
constexpr rlim_t HANG_CPU_SECONDS = 120;
// Ten warnings of each kind, each with its line shown around its place.
constexpr std::size_t REPORT_LIMIT = 1 << 20;

class MistakenFileRun : public testing::TestWithParam<std::tuple<garvo_test::MistakenFile, MistakenRun>> {};

TEST_P(MistakenFileRun, TakesTimeAndMemoryInStepWithTheFile) {
  const auto& [shape, run] = GetParam();
  TemporaryDirectory directory;
  garvo_test::write_file(directory / "garvo_data.txt", garvo_test::mistaken_file(shape, MISTAKEN_FILE_SIZE));
  const auto report = directory.path().parent_path() / (directory.path().filename().string() + ".rss");
  garvo_test::ProgramOptions options{.cpu_seconds_limit = HANG_CPU_SECONDS, .peak_memory_report = report};
  if (run.run == Run::check) {
    options.program = GARVO_CHECK_PATH;
    options.arguments = {"garvo_data.txt"};
  } else if (run.run == Run::fix) {
    options.program = GARVO_CHECK_PATH;
    options.arguments = {"--fix", "-"};
    options.standard_input = directory / "garvo_data.txt";
  }
  const garvo_test::ProgramResult result = run_converter(directory, options);
  std::istringstream figures(read_file(report));
  std::filesystem::remove(report);
  long peak_kib = 0;
  long user_microseconds = 0;
  long system_microseconds = 0;
  figures >> peak_kib >> user_microseconds >> system_microseconds;
  std::cout << run.name << " of " << shape.name << ": " << (user_microseconds + system_microseconds) / 1000
            << " ms, peak resident memory " << peak_kib << " KiB\n";
  // The launcher gives 128 and the signal where one ended the program.
  ASSERT_LT(result.status, 128) << run.name << " did not finish within " << HANG_CPU_SECONDS
                                << " s of processor time";
  if (CHECK_PEAK_MEMORY) {
    EXPECT_LE(peak_kib, run.peak_memory_limit_kib);
  }
  // A fixed table goes to standard output, the report to standard error.
  const std::size_t report_size =
      result.standard_error.size() + (run.run == Run::fix ? 0 : result.standard_output.size());
  EXPECT_LE(report_size, REPORT_LIMIT) << result.standard_error.substr(0, 2000);
}

// A table larger than the fix reads whole: a header line, the grid written
// with tabs, then tab-separated lines past the size the fix reads as meant.
// Fixed in place and to standard output, it is the fix of the header and
// the grid alone, then every byte after the record that fills the grid as
// it was, and its backup is the table as it was; the fix's memory stays
// within the bound.
TEST(LargeTableFix, FixesTheGridAndCopiesTheRest) {
  if (garvo_test::UNDER_AN_EMULATOR) {
    GTEST_SKIP() << "tens of mebibytes read by the emulated program: the native run covers it";
  }
  const std::string head = "x y z\n" + garvo_test::tab_separated_lines(0, RECORD_COUNT);
  const std::string lines = garvo_test::tab_separated_lines(0, 1000);
  std::string rest;
  while (head.size() + rest.size() < (30 << 20)) {
    rest += lines;
  }
  const FixedTable grid = fix_table_text(head, "t", 10);
  ASSERT_EQ("", grid.errors);
  const std::string expected = grid.text + rest;
  TemporaryDirectory directory;
  garvo_test::write_file(directory / "t.txt", head + rest);
  const auto report = directory.path().parent_path() / (directory.path().filename().string() + ".rss");
  // Fixed in place, the table is then checked, and the lines the converter
  // does not read are a warning; from standard input, it is not checked.
  struct Run {
    std::vector<std::string> arguments;
    std::string fixed_file;
    int status;
  };
  for (const Run& run : {Run{{"--fix", "t.txt"}, "t.txt", 1}, Run{{"--fix", "-"}, "stdout.txt", 0}}) {
    SCOPED_TRACE(run.arguments.back());
    garvo_test::ProgramOptions options{.arguments = run.arguments,
                                       .cpu_seconds_limit = HANG_CPU_SECONDS,
                                       .peak_memory_report = report,
                                       .program = GARVO_CHECK_PATH};
    if (run.arguments.back() == "-") {
      options.standard_input = directory / "t.txt~";
      options.standard_output = directory / "stdout.txt";
    }
    const garvo_test::ProgramResult result = run_converter(directory, options);
    std::istringstream figures(read_file(report));
    std::filesystem::remove(report);
    long peak_kib = 0;
    figures >> peak_kib;
    const std::string said = result.standard_output + result.standard_error;
    EXPECT_EQ(run.status, result.status) << said;
    EXPECT_NE(std::string::npos,
              said.find("; the lines after the record that fills the grid copied as they are"))
        << said;
    if (run.status == 1) {  // checked as it stands on disk, as a stream
      EXPECT_NE(std::string::npos,
                said.find(": note: the table is larger than 25,165,824 bytes, more than is read "
                          "as a person reads it: each warning is a place where the converter "
                          "reads it otherwise than written\n"))
          << said;
    }
    EXPECT_TRUE(same_bytes(expected, read_file(directory / run.fixed_file)));
    EXPECT_TRUE(same_bytes(head + rest, read_file(directory / "t.txt~")));
    if (CHECK_PEAK_MEMORY) {
      EXPECT_LE(peak_kib, 64 * 1024);
    }
  }
}

// A table larger than the fix reads whole, whose first 24 MiB cannot stand
// for it, is refused, named why, and left as it was, with no backup.
TEST(LargeTableFix, RefusesAHeadThatCannotStandForTheTable) {
  if (garvo_test::UNDER_AN_EMULATOR) {
    GTEST_SKIP() << "tens of mebibytes read by the emulated program: the native run covers it";
  }
  std::string long_lines;
  for (int record = 0; record < RECORD_COUNT; ++record) {
    std::string line = garvo_test::numbered_line(record, "");
    line.resize(800, ' ');
    long_lines += line + "\n";
  }
  std::string utf16 = "\xff\xfe";
  for (const char c : "x y z\n" + garvo_test::tab_separated_lines(0, RECORD_COUNT)) {
    utf16 += std::string{c, '\0'};
  }
  while (utf16.size() < (26 << 20)) {
    utf16 += std::string{'1', '\0', '\n', '\0'};
  }
  std::string short_lines;
  for (int line = 0; line < (1 << 20) + 1000; ++line) {
    short_lines += "x\n";
  }
  const struct {
    const char* name;
    std::string table;
    std::string why;
  } cases[] = {
      {"long record lines", long_lines,  // 801 bytes each
       "the table is larger than 25,165,824 bytes, and its first 25,165,818 bytes, the most --fix reads as "
       "meant, hold only 31,418 records of the 33,792 the converter reads"},
      {"UTF-16", utf16,
       "the table has more than 1,048,576 lines, and its first 10,528,647 bytes, the most --fix reads as "
       "meant, are not in UTF-8, which --fix rewrites only whole"},
      {"a million short lines", short_lines,
       "the table has more than 1,048,576 lines, and its first 2,097,152 bytes, the most --fix reads as "
       "meant, hold no record"},
  };
  for (const auto& test_case : cases) {
    SCOPED_TRACE(test_case.name);
    TemporaryDirectory directory;
    garvo_test::write_file(directory / "t.txt", test_case.table);
    const garvo_test::ProgramResult result = run_converter(directory, {.arguments = {"--fix", "t.txt"},
                                                                       .cpu_seconds_limit = HANG_CPU_SECONDS,
                                                                       .program = GARVO_CHECK_PATH});
    EXPECT_EQ(2, result.status);
    EXPECT_NE(std::string::npos,
              result.standard_error.find("t.txt: " + test_case.why + "; the table is left as it was\n"))
        << result.standard_error;
    EXPECT_TRUE(same_bytes(test_case.table, read_file(directory / "t.txt")));
    EXPECT_EQ(std::vector<std::string>{"t.txt"}, directory.entries());
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, MistakenFileRun,
                         testing::Combine(testing::ValuesIn(garvo_test::MISTAKEN_FILES),
                                          testing::ValuesIn(MISTAKEN_RUNS)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  std::get<1>(info.param).name;
                         });

}  // namespace
