// The three programs given the same names outside ASCII, as a person types
// them (relative to where the program starts) and as Explorer passes a file
// dropped on a program (its whole path): each opens the file named, never
// one whose name the console's code page spells alike, and a failure is one
// line naming the file as it was given.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "convert/conversion.hpp"
#include "program_runner.hpp"
#include "reference_scanner.hpp"
#include "test_support.hpp"

namespace {

using garvo_test::CHECK_PROGRAM;
using garvo_test::DUMP_PROGRAM;
using garvo_test::numbered_lines;
using garvo_test::ProgramDirectory;
using garvo_test::ProgramResult;
using garvo_test::read_file;
using garvo_test::run_converter;
using garvo_test::same_bytes;
using garvo_test::write_file;

std::filesystem::path utf8_path(const std::string& name) { return std::u8string(name.begin(), name.end()); }

std::string as_utf8(const std::filesystem::path& path) {
  const std::u8string name = path.u8string();
  return std::string(name.begin(), name.end());
}

// Under one folder of the program's directory, which the tests clear.
const std::string FOLDER = "garvo_data names";
const char* const TABLE_NAMES[] = {"Users/Zoë/Messung 1.txt", "data/測定/t.txt", "data/Ωmega/t.txt"};
// What a code page without Ω makes of data/Ωmega/t.txt: it holds another table.
const char* const LOOK_ALIKE = "data/Omega/t.txt";

enum class Given { typed, dropped };

struct NameCase {
  const char* table;
  Given given;
};

std::vector<NameCase> name_cases() {
  std::vector<NameCase> cases;
  for (const char* table : TABLE_NAMES) {
    cases.push_back({table, Given::typed});
    cases.push_back({table, Given::dropped});
  }
  return cases;
}

void PrintTo(const NameCase& name_case, std::ostream* out) {
  *out << name_case.table << (name_case.given == Given::typed ? ", typed" : ", dropped");
}

class OperandNames : public testing::TestWithParam<NameCase> {
 protected:
  // The operand for the file at `name` under the folder, as the case gives it.
  std::string operand(const std::string& name) const {
    const std::filesystem::path relative = (utf8_path(FOLDER) / utf8_path(name)).make_preferred();
    return as_utf8(GetParam().given == Given::typed ? relative : directory_.path() / relative);
  }
  std::filesystem::path file(const std::string& name) const {
    return directory_.path() / utf8_path(FOLDER) / utf8_path(name);
  }
  ProgramResult run(const std::string& program, std::vector<std::string> arguments) const {
    return run_converter(directory_, {.arguments = std::move(arguments), .program = program});
  }
  void TearDown() override { std::filesystem::remove_all(directory_.path() / utf8_path(FOLDER)); }

  ProgramDirectory directory_;
};

TEST_P(OperandNames, EachProgramOpensTheFileNamed) {
  const std::string table_name = GetParam().table;
  const std::string table = numbered_lines(0, RECORD_COUNT);
  std::filesystem::create_directories(file(table_name).parent_path());
  std::filesystem::create_directories(file(LOOK_ALIKE).parent_path());
  write_file(file(table_name), table);
  write_file(file(LOOK_ALIKE), numbered_lines(0, 5));

  const std::string table_operand = operand(table_name);
  const ProgramResult converted = run("", {table_operand});
  EXPECT_EQ(0, converted.status) << converted.standard_error;
  EXPECT_EQ("", converted.standard_error);
  const std::filesystem::path values = std::filesystem::path(file(table_name)).replace_extension(".dat");
  EXPECT_TRUE(same_bytes(reference::convert(table), read_file(values)));
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(file(LOOK_ALIKE)).replace_extension(".dat")));

  // The look-alike's table ends early, which is a warning: status 1.
  const ProgramResult checked = run(CHECK_PROGRAM, {"--no-grid-check", table_operand});
  EXPECT_EQ(0, checked.status) << checked.standard_output << checked.standard_error;
  EXPECT_TRUE(checked.standard_output.starts_with(table_operand + ": ")) << checked.standard_output;
  EXPECT_EQ("", checked.standard_error);

  std::string values_name = table_name;
  values_name.replace(values_name.size() - 4, 4, ".dat");
  const ProgramResult dumped = run(DUMP_PROGRAM, {operand(values_name)});
  EXPECT_EQ(0, dumped.status) << dumped.standard_error;
  EXPECT_EQ("", dumped.standard_error);
  EXPECT_TRUE(same_bytes(read_file(values), reference::convert(dumped.standard_output)));
}

// A file that is not there: one line naming it as given, and the program's
// status for a failure.
TEST_P(OperandNames, AMissingFileIsNamedAsGiven) {
  const std::string table_name = GetParam().table;
  std::filesystem::create_directories(file(table_name).parent_path());
  const std::string missing = operand(table_name + ".missing");
  struct Run {
    std::string program;
    std::vector<std::string> arguments;
    const char* name;
    int status;
  };
  const Run runs[] = {
      {"", {missing}, "garvo-convert", 1},
      {CHECK_PROGRAM, {missing}, "garvo-check", 2},
      {CHECK_PROGRAM, {"--fix", missing}, "garvo-check", 2},
      {DUMP_PROGRAM, {missing}, "garvo-dump", 1},
  };
  for (const Run& program_run : runs) {
    SCOPED_TRACE(program_run.name);
    const ProgramResult result = run(program_run.program, program_run.arguments);
    EXPECT_EQ(program_run.status, result.status);
    EXPECT_EQ(
        std::string(program_run.name) + ": " + missing + ": No such file or directory" + garvo_test::LINE_END,
        result.standard_error);
    EXPECT_EQ("", result.standard_output);
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, OperandNames, testing::ValuesIn(name_cases()), [](const auto& info) {
  return "table_" + std::to_string(info.index / 2) +
         (info.param.given == Given::typed ? "_typed" : "_dropped");
});

#ifdef _WIN32
// Half of a UTF-16 pair has no UTF-8 spelling: replaced, it would name
// another file; the program refuses it instead, alike in the three.
TEST(OperandNames, HalfOfAUtf16PairIsRefused) {
  ProgramDirectory directory;
  struct Run {
    std::string program;
    const char* name;
  };
  const Run runs[] = {{"", "garvo-convert"}, {CHECK_PROGRAM, "garvo-check"}, {DUMP_PROGRAM, "garvo-dump"}};
  for (const Run& program_run : runs) {
    SCOPED_TRACE(program_run.name);
    const ProgramResult result =
        run_converter(directory, {.program = program_run.program, .raw_arguments = L" garvo_data\xD800.txt"});
    EXPECT_EQ(2, result.status);
    EXPECT_EQ(std::string(program_run.name) +
                  ": argument 1 holds half of a UTF-16 pair: only names of whole characters can be given" +
                  garvo_test::LINE_END,
              result.standard_error);
  }
}
#endif

}  // namespace
