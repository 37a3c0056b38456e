// The built program, run as a user runs it.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "conversion.hpp"

#include "test_support.hpp"

namespace {

using garvo_test::numbered_lines;
using garvo_test::numbered_record;
using garvo_test::read_file;
using garvo_test::record_at;
using garvo_test::TemporaryDirectory;
using garvo_test::write_file;

int run_in(const TemporaryDirectory& directory, const std::string& arguments) {
  const std::string command = "cd '" + directory.path().string() + "' && '" GARVO_CONVERT_PATH "' " +
                              arguments + " >stdout.txt 2>stderr.txt";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(EndToEnd, ConvertsTheTableInTheWorkingDirectoryAndIgnoresArguments) {
  TemporaryDirectory directory;
  write_file(directory / "garvo_data.txt", numbered_lines(0, RECORD_COUNT));
  ASSERT_EQ(0, run_in(directory, "--help other.txt"));
  EXPECT_EQ("", read_file(directory / "stdout.txt"));
  EXPECT_EQ("", read_file(directory / "stderr.txt"));
  const std::string output = read_file(directory / "garvo_data.dat");
  ASSERT_EQ(1'351'680U, output.size());
  EXPECT_EQ(numbered_record(0), record_at(output, 0));
  EXPECT_EQ(numbered_record(RECORD_COUNT - 1), record_at(output, RECORD_COUNT - 1));
}

TEST(EndToEnd, MissingInputExitsWithOneLineOnStandardError) {
  TemporaryDirectory directory;
  ASSERT_EQ(1, run_in(directory, ""));
  EXPECT_EQ("", read_file(directory / "stdout.txt"));
  EXPECT_EQ("garvo-convert: garvo_data.txt: No such file or directory\n",
            read_file(directory / "stderr.txt"));
}

}  // namespace
