// Windows: another program (an indexer, a virus scanner, a viewer) holding
// the value file open without letting it be deleted, as such programs do for
// a moment. The replacement waits for it to let go, and when it never does,
// the run says who is in the way and leaves everything as it was.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "convert/conversion.hpp"
#include "convert/value_file.hpp"
#include "program_runner.hpp"
#include "test_support.hpp"

namespace {

using garvo_test::numbered_lines;
using garvo_test::ProgramDirectory;
using garvo_test::read_file;
using garvo_test::run_converter;
using garvo_test::same_bytes;
using garvo_test::write_file;

const std::string EARLIER_OUTPUT = "earlier value file";
const std::string TABLE = numbered_lines(0, 40);

// Opens the file as such a program does: reading, and sharing reading and
// writing but not deleting.
HANDLE hold(const std::filesystem::path& path) {
  return CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

std::string converted_table() {
  std::string output;
  {
    ProgramDirectory directory;
    write_file(directory / "garvo_data.txt", TABLE);
    EXPECT_EQ(0, run_converter(directory).status);
    output = read_file(directory / "garvo_data.dat");
  }
  return output;
}

// The values complete in their temporary file while the run is still under
// way: it has come to the replacement, and is held up by the file held open.
bool waiting_to_replace(const ProgramDirectory& directory) {
  for (const auto& name : directory.entries()) {
    std::error_code error;
    if (name.starts_with("garvo_data.dat.tmp-") &&
        std::filesystem::file_size(directory / name, error) == VALUE_FILE_SIZE) {
      return true;
    }
  }
  return false;
}

// The holder lets go only once the run has been seen waiting at the
// replacement for a while, so the run must have met the held file.
TEST(Sharing, ReplacementWaitsForAProgramThatLetsGoOfTheFile) {
  const std::string expected = converted_table();
  ProgramDirectory directory;
  write_file(directory / "garvo_data.txt", TABLE);
  write_file(directory / "garvo_data.dat", EARLIER_OUTPUT);
  const HANDLE held = hold(directory / "garvo_data.dat");
  ASSERT_NE(INVALID_HANDLE_VALUE, held);
  garvo_test::ProgramResult result;
  std::atomic<bool> ended = false;
  std::thread run([&] {
    result = run_converter(directory);
    ended = true;
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!ended && !waiting_to_replace(directory) && std::chrono::steady_clock::now() < deadline) {
    Sleep(10);
  }
  Sleep(500);  // the replacement tried and refused meanwhile
  const bool met_the_held_file = waiting_to_replace(directory);
  CloseHandle(held);
  run.join();
  EXPECT_TRUE(met_the_held_file) << "the run was not seen waiting to replace the value file";
  EXPECT_EQ(0, result.status) << result.standard_error;
  EXPECT_TRUE(same_bytes(expected, read_file(directory / "garvo_data.dat")));
  EXPECT_EQ((std::vector<std::string>{"garvo_data.dat", "garvo_data.txt"}), directory.entries());
}

TEST(Sharing, AProgramThatNeverLetsGoIsNamedAsTheCause) {
  ProgramDirectory directory;
  write_file(directory / "garvo_data.txt", TABLE);
  write_file(directory / "garvo_data.dat", EARLIER_OUTPUT);
  const HANDLE held = hold(directory / "garvo_data.dat");
  ASSERT_NE(INVALID_HANDLE_VALUE, held);
  const auto result = run_converter(directory);
  CloseHandle(held);
  EXPECT_EQ(1, result.status);
  EXPECT_EQ(
      "garvo-convert: C:\\garvo_data.dat: The process cannot access the file because it is being used by "
      "another process\r\n",
      result.standard_error);
  EXPECT_EQ(EARLIER_OUTPUT, read_file(directory / "garvo_data.dat"));
  EXPECT_EQ((std::vector<std::string>{"garvo_data.dat", "garvo_data.txt"}), directory.entries());
}

}  // namespace
