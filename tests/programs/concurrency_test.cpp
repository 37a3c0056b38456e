// Runs of the built program at the same time: in one directory, and on one
// value file with two names (hard links), updated in place. Each run ends
// well, the value file is one run's whole output, and nothing is left. Each
// test knows the runs overlap: the later run starts only once the earlier
// one is seen to hold its file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "convert/conversion.hpp"
#include "program_runner.hpp"
#include "test_support.hpp"

namespace {

using garvo_test::numbered_lines;
using garvo_test::PausingWriter;
using garvo_test::ProgramResult;
using garvo_test::read_file;
using garvo_test::run_converter;
using garvo_test::same_bytes;
using garvo_test::start_converter;
using garvo_test::TemporaryDirectory;
using garvo_test::wait_for_converter;
using garvo_test::write_file;

const std::string EARLIER_OUTPUT = "earlier value file";

std::string converted(const std::string& table) {
  TemporaryDirectory directory;
  write_file(directory / "garvo_data.txt", table);
  EXPECT_EQ(0, run_converter(directory).status);
  return read_file(directory / "garvo_data.dat");
}

// The first run reads its table from a pipe and is held in the middle of
// it, its value file opened and half its values written; the second run,
// on another table, starts and ends meanwhile. Each replaces the file
// whole: first with the second run's values, then with the first's.
TEST(Concurrency, RunsInOneDirectoryEachReplaceTheFileWhole) {
  const std::string first_table = numbered_lines(0, RECORD_COUNT / 2);
  const std::string second_table = numbered_lines(RECORD_COUNT, RECORD_COUNT);
  TemporaryDirectory directory;
  write_file(directory / "garvo_data.dat", EARLIER_OUTPUT);
  ASSERT_EQ(0, ::mkfifo((directory / "garvo_data.txt").c_str(), 0600));
  PausingWriter writer(directory / "garvo_data.txt", first_table);
  const auto first = start_converter(directory, {.run_name = "-first"});
  // Sent through a pipe that holds far less: the first run is reading it,
  // so it has opened its value file.
  writer.wait_until_sent();
  write_file(directory / "second.txt", second_table);
  std::filesystem::rename(directory / "second.txt", directory / "garvo_data.txt");
  const ProgramResult second_result = run_converter(directory, {.run_name = "-second"});
  EXPECT_EQ(0, second_result.status) << second_result.standard_error;
  EXPECT_TRUE(same_bytes(converted(second_table), read_file(directory / "garvo_data.dat")));
  writer.release();
  const ProgramResult first_result = wait_for_converter(first);
  EXPECT_EQ(0, first_result.status) << first_result.standard_error;
  EXPECT_TRUE(same_bytes(converted(first_table), read_file(directory / "garvo_data.dat")));
  EXPECT_EQ((std::vector<std::string>{"garvo_data.dat", "garvo_data.txt"}), directory.entries());
}

// Whether the trace shows a lock call that has returned.
bool lock_taken(const std::filesystem::path& trace) {
  std::ifstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("flock(") && line.find(" = 0") != std::string::npos) {
      return true;
    }
  }
  return false;
}

// Two directories share one value file through hard links, each with its
// own table. The first run is slowed at every write into the value file, so
// that the second comes to update the file while the first is copying its
// values in: the second must wait its turn, not mix its values with them.
TEST(Concurrency, InPlaceUpdateWaitsForTheOneUnderWay) {
  if (!garvo_test::strace_can_inject()) {
    GTEST_SKIP() << "needs strace to slow the first run, and the program running natively, unsanitized";
  }
  const std::string first_table = numbered_lines(0, RECORD_COUNT);
  const std::string second_table = numbered_lines(RECORD_COUNT, RECORD_COUNT);
  TemporaryDirectory first;
  TemporaryDirectory second;
  write_file(first / "garvo_data.txt", first_table);
  write_file(second / "garvo_data.txt", second_table);
  write_file(first / "garvo_data.dat", EARLIER_OUTPUT);
  std::filesystem::create_hard_link(first / "garvo_data.dat", second / "garvo_data.dat");
  // The values go to the temporary file in 21 writes, then into the value
  // file in 21 more: from the 22nd on, each waits 50 ms.
  const auto trace = first.path().parent_path() / (first.path().filename().string() + ".trace");
  const auto slowed =
      start_converter(first, {.launcher = {"strace", "-qq", "-o", trace.string(), "-e", "trace=write,flock",
                                           "-e", "inject=write:delay_enter=50000:when=22+"}});
  // The second run starts once the first holds the lock, and so is copying.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!lock_taken(trace) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(lock_taken(trace)) << "the first run never took its lock";
  const ProgramResult second_result = run_converter(second);
  const ProgramResult first_result = wait_for_converter(slowed);
  std::filesystem::remove(trace);
  EXPECT_EQ(0, first_result.status) << first_result.standard_error;
  EXPECT_EQ(0, second_result.status) << second_result.standard_error;
  const std::string output = read_file(first / "garvo_data.dat");
  EXPECT_TRUE(output == converted(second_table))
      << (output == converted(first_table) ? "the second run did not come second"
                                           : "the runs' values are mixed");
}

}  // namespace
