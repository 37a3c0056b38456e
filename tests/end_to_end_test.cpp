// The built program, run as a user runs it.
#include <gtest/gtest.h>

#include <string>

#include "conversion.hpp"
#include "program_runner.hpp"
#include "test_support.hpp"

namespace {

using garvo_test::numbered_lines;
using garvo_test::numbered_record;
using garvo_test::ProgramDirectory;
using garvo_test::read_file;
using garvo_test::record_at;
using garvo_test::run_converter;
using garvo_test::write_file;

// Even --help must not change the run: the table in the program's directory is converted, status
// is 0 and both streams stay empty.
TEST(EndToEnd, ConvertsTheTableWhereItWorksAndIgnoresArguments) {
  ProgramDirectory directory;
  write_file(directory / "garvo_data.txt", numbered_lines(0, RECORD_COUNT));
  const auto result = run_converter(directory, {.arguments = {"--help", "other.txt"}});
  ASSERT_EQ(0, result.status);
  EXPECT_EQ("", result.standard_output);
  EXPECT_EQ("", result.standard_error);
  const std::string output = read_file(directory / "garvo_data.dat");
  // 33,792 records of 40 bytes. The size is asserted first, so the last record is looked up only
  // in an output long enough to hold it.
  ASSERT_EQ(1'351'680U, output.size());
  EXPECT_EQ(numbered_record(0), record_at(output, 0));
  EXPECT_EQ(numbered_record(RECORD_COUNT - 1), record_at(output, RECORD_COUNT - 1));
}

}  // namespace
