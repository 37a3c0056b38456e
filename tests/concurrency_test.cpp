// Runs of the built program at the same time: in one directory, and on one
// value file with two names (hard links), updated in place. Each run ends
// well, the value file is one run's whole output, and nothing is left.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "conversion.hpp"
#include "program_runner.hpp"
#include "test_support.hpp"

namespace {

using garvo_test::numbered_lines;
using garvo_test::ProgramResult;
using garvo_test::read_file;
using garvo_test::run_converter;
using garvo_test::start_converter;
using garvo_test::TemporaryDirectory;
using garvo_test::wait_for_converter;
using garvo_test::write_file;

constexpr int ROUNDS = 10;
const std::string EARLIER_OUTPUT = "earlier value file";

std::string converted(const std::string& table) {
  TemporaryDirectory directory;
  write_file(directory / "garvo_data.txt", table);
  EXPECT_EQ(0, run_converter(directory).status);
  return read_file(directory / "garvo_data.dat");
}

// Starts a run in each directory given, all at once, and waits for them all.
std::vector<ProgramResult> run_at_once(const std::vector<const TemporaryDirectory*>& directories) {
  std::vector<garvo_test::RunningProgram> running;
  for (std::size_t k = 0; k < directories.size(); ++k) {
    running.push_back(start_converter(*directories[k], {.run_name = "-run" + std::to_string(k)}));
  }
  std::vector<ProgramResult> results;
  for (const auto& program : running) {
    results.push_back(wait_for_converter(program));
  }
  return results;
}

TEST(Concurrency, RunsInOneDirectoryEachReplaceTheFileWhole) {
  const std::string table = numbered_lines(0, RECORD_COUNT);
  const std::string expected = converted(table);
  for (int round = 0; round < ROUNDS; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    TemporaryDirectory directory;
    write_file(directory / "garvo_data.txt", table);
    write_file(directory / "garvo_data.dat", EARLIER_OUTPUT);
    for (const ProgramResult& result : run_at_once({&directory, &directory})) {
      EXPECT_EQ(0, result.status) << result.standard_error;
    }
    EXPECT_TRUE(read_file(directory / "garvo_data.dat") == expected);
    EXPECT_EQ((std::vector<std::string>{"garvo_data.dat", "garvo_data.txt"}), directory.entries());
  }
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
  const auto slowed =
      start_converter(first, {.launcher = {"strace", "-qq", "-o", "/dev/null", "-e", "trace=write", "-e",
                                           "inject=write:delay_enter=50000:when=22+"}});
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const ProgramResult second_result = run_converter(second);
  const ProgramResult first_result = wait_for_converter(slowed);
  EXPECT_EQ(0, first_result.status) << first_result.standard_error;
  EXPECT_EQ(0, second_result.status) << second_result.standard_error;
  const std::string output = read_file(first / "garvo_data.dat");
  EXPECT_TRUE(output == converted(second_table))
      << (output == converted(first_table) ? "the second run did not come second"
                                           : "the runs' values are mixed");
}

}  // namespace
