// Fields whose numbers have text around them: a unit the converter reads
// past checks clean and is left as it is by --fix; text before a number,
// which the converter cannot read past, is fixed; a unit in several scales
// is fixed to the scaled values; one scale on every field of a column
// reads two ways and is refused; a text seen once, or a sign after a
// number, is never taken for a unit.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <sstream>
#include <string>
#include <string_view>

#include "convert/conversion.hpp"
#include "convert/grid.hpp"
#include "programs/check_command.hpp"
#include "table/table_check.hpp"
#include "table/table_fix.hpp"
#include "test_support.hpp"

namespace {

using garvo_test::numbered_record;
using garvo_test::read_file;
using garvo_test::TemporaryDirectory;
using garvo_test::write_file;

// The field of value `column` (from 0) of `record`, whose value is `value`.
using FieldShape = std::function<std::string(int record, int column, long value)>;

// Built by appends: g++ 12 warns falsely of a chain of string additions.
std::string joined(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (const std::string_view part : parts) {
    text += part;
  }
  return text;
}

// The first `records` of the grid, its index fields plain and each value
// field shaped.
std::string grid_table(const FieldShape& shape, int records = RECORD_COUNT) {
  std::string table;
  for (int record = 0; record < records; ++record) {
    const GridPoint point = grid_point(record);
    table +=
        joined({"  ", std::to_string(point.a), " ", std::to_string(point.b), " ", std::to_string(point.c)});
    for (int column = 0; column < VALUE_FIELD_COUNT; ++column) {
      table += ' ';
      table += shape(record, column, 100L * record + column + 1);
    }
    table += '\n';
  }
  return table;
}

std::string with_after(long value, const char* after) { return std::to_string(value) + after; }

struct Outputs {
  int status;
  std::string out;
};

Outputs run(const std::vector<std::string>& arguments) {
  std::vector<const char*> argv{"garvo-check"};
  for (const std::string& argument : arguments) {
    argv.push_back(argument.c_str());
  }
  std::ostringstream out;
  std::ostringstream errors;
  const int status = run_check(static_cast<int>(argv.size()), argv.data(), out, errors);
  return {status, out.str() + errors.str()};
}

// Whether the converter gives the first `count` records the numbered values.
testing::AssertionResult gives_the_numbered_values(const std::string& table, int count = RECORD_COUNT) {
  const std::vector<ValueRecord> records = converted_records(table);
  for (int record = 0; record < count; ++record) {
    if (records[static_cast<std::size_t>(record)] != numbered_record(record)) {
      return testing::AssertionFailure() << "record " << record + 1 << " differs";
    }
  }
  return testing::AssertionSuccess();
}

// Volts in three scales, each on two records running.
std::string in_three_scales(int record, int column, long v) {
  switch ((record / 2 + column) % 3) {
    case 0:
      return with_after(v * 1000, "mV");
    case 1:
      return with_after(v, "V");
    default:
      return with_after(v, "e-3kV");
  }
}

enum class Outcome {
  clean_and_left,  // the converter writes the values meant: the check is clean, --fix leaves every byte
  fixed,           // the check warns, --fix writes the values meant
  refused,         // the check warns, --fix refuses
};

TEST(Affixes, AreReadAsTheTableMeansThem) {
  const struct {
    const char* name;
    FieldShape shape;
    Outcome outcome;
    const char* told;  // in the check's report, or --fix's where it refuses
  } cases[] = {
      {"a_unit_after", [](int, int, long v) { return with_after(v, "m"); }, Outcome::clean_and_left,
       "text around numbers (\"m\" after)"},
      {"a_prefixed_unit_after", [](int, int, long v) { return with_after(v, "mV"); }, Outcome::clean_and_left,
       "(\"mV\" after)"},
      {"a_unit_with_a_digit", [](int, int, long v) { return with_after(v, "m2"); }, Outcome::clean_and_left,
       "(\"m2\" after)"},
      {"brackets",
       [](int, int, long v) {
         return joined({"[", std::to_string(v), "]"});
       },
       Outcome::fixed, "(\"[\" before, \"]\" after)"},
      {"a_label_naming_the_column",
       [](int, int column, long v) {
         return joined({"v", std::to_string(column + 1), "=", std::to_string(v)});
       },
       Outcome::fixed, "(\"v1=\" \"v2=\" \"v3=\" before)"},
      {"one_unit_in_three_scales", in_three_scales, Outcome::fixed,
       "whose metric prefix \"m\" scales the number by 1e-3"},
      {"percent_signs_beside_plain_values",
       [](int record, int column, long v) {
         return (record / 2 + column) % 2 == 0 ? with_after(v * 100, "%") : std::to_string(v);
       },
       Outcome::fixed, "whose percent sign scales the number by 1e-2"},
      {"a_percent_sign_on_every_field", [](int, int, long v) { return with_after(v, "%"); }, Outcome::refused,
       "the table reads two ways: value 1 \"1%\" is 1 as written, or 0.01, scaled by its percent sign"},
      {"a_lone_prefix_on_every_field", [](int, int, long v) { return with_after(v, "k"); }, Outcome::refused,
       "is 1 as written, or 1000, scaled by its metric prefix \"k\""},
      {"a_minus_sign_after", [](int, int, long v) { return with_after(v, "-"); }, Outcome::refused,
       "field 4 \"1-\" is not a number"},
      {"a_text_seen_once",
       [](int record, int column, long v) {
         return record == 7 && column == 4 ? with_after(v, "x") : std::to_string(v);
       },
       Outcome::refused, "t.txt:8:"},
  };
  // A table checked clean must be the whole grid; the others show the same
  // in the grid's first records, read in memory.
  constexpr int RECORDS = 64;
  for (const auto& test_case : cases) {
    SCOPED_TRACE(test_case.name);
    if (test_case.outcome == Outcome::clean_and_left) {
      const std::string table = grid_table(test_case.shape);
      TemporaryDirectory directory;
      const std::string path = (directory / "t.txt").string();
      write_file(path, table);
      const Outputs check = run({"--no-caret", path});
      EXPECT_EQ(0, check.status) << check.out;
      EXPECT_NE(std::string::npos, check.out.find(test_case.told)) << check.out;
      const Outputs fix = run({"--fix", "--no-backup", "--no-caret", path});
      EXPECT_EQ(0, fix.status) << fix.out;
      EXPECT_NE(std::string::npos, fix.out.find("nothing to fix")) << fix.out;
      EXPECT_EQ(table, read_file(path));
      EXPECT_TRUE(gives_the_numbered_values(table));
      continue;
    }
    const std::string table = grid_table(test_case.shape, RECORDS);
    CheckOptions options;
    options.table = "t.txt";
    options.show_source = false;
    std::ostringstream report;
    std::ostringstream errors;
    EXPECT_EQ(1, check_table_text(options, table, report, errors)) << report.str();
    const FixedTable fixed = fix_table_text(table, "t.txt", 10);
    if (test_case.outcome == Outcome::fixed) {
      EXPECT_NE(std::string::npos, report.str().find(test_case.told)) << report.str();
      EXPECT_EQ("", fixed.errors);
      EXPECT_TRUE(gives_the_numbered_values(fixed.text, RECORDS));
    } else {
      EXPECT_NE(std::string::npos, fixed.errors.find(test_case.told)) << fixed.errors;
      EXPECT_LT(0, fixed.error_count);
    }
  }
}

}  // namespace

// A warning on a field is about the value it changes: in a record whose
// values in mV and kV the converter reads unscaled, the fields in V, which it
// reads as meant, are only counted.
TEST(Affixes, AWarningIsAboutTheValueItChanges) {
  CheckOptions options;
  options.table = "t.txt";
  options.show_source = false;
  std::ostringstream report;
  std::ostringstream errors;
  EXPECT_EQ(1, check_table_text(options, grid_table(in_three_scales, 64), report, errors));
  EXPECT_NE(std::string::npos, report.str().find("ignored: \"mV\", whose metric prefix")) << report.str();
  EXPECT_EQ(std::string::npos, report.str().find("ignored: \"V\"")) << report.str();
  EXPECT_NE(std::string::npos, report.str().find("but writes the values the table gives there"))
      << report.str();
}

namespace {

// `value`'s digits in the script whose zero is `zero`, in UTF-8.
std::string in_script(long value, char32_t zero) {
  std::string text;
  for (const char digit : std::to_string(value)) {
    const char32_t code_point = zero + static_cast<char32_t>(digit - '0');
    if (code_point < 0x800) {
      text += static_cast<char>(0xC0 | (code_point >> 6));
    } else {
      text += static_cast<char>(0xE0 | (code_point >> 12));
      text += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    }
    text += static_cast<char>(0x80 | (code_point & 0x3F));
  }
  return text;
}

// `value` / 10 with one decimal, then `times`: "10.1" then "x10^1".
std::string tenth_then(long value, const char* times) {
  return std::to_string(value / 10) + "." + std::to_string(value % 10) + times;
}

}  // namespace

TEST(OtherSpellings, AreReadAsTheNumbersTheyAre) {
  const struct {
    const char* name;
    FieldShape shape;
  } cases[] = {
      {"arabic_indic_digits", [](int, int, long v) { return in_script(v, 0x0660); }},
      {"devanagari_digits", [](int, int, long v) { return in_script(v, 0x0966); }},
      {"fullwidth_digits", [](int, int, long v) { return in_script(v, 0xFF10); }},
      {"times_ten_to_the_power",
       [](int, int, long v) {
         return tenth_then(v,
                           "\xC3\x97"
                           "10^1");
       }},
      {"a_letter_x_and_a_caret", [](int, int, long v) { return tenth_then(v, "x10^+1"); }},
      {"stars_as_a_program_prints_them", [](int, int, long v) { return tenth_then(v, "*10**1"); }},
      {"a_dot_and_superscripts",
       [](int, int, long v) {
         return std::to_string(v) +
                "0\xC2\xB7"
                "10\xE2\x81\xBB\xC2\xB9";
       }},
  };
  constexpr int RECORDS = 64;
  for (const auto& test_case : cases) {
    SCOPED_TRACE(test_case.name);
    const FixedTable fixed = fix_table_text(grid_table(test_case.shape, RECORDS), "t", 10);
    EXPECT_EQ("", fixed.errors);
    EXPECT_EQ(RECORDS * VALUE_FIELD_COUNT, fixed.numbers_spelled_in_ascii);
    EXPECT_TRUE(gives_the_numbered_values(fixed.text, RECORDS));
  }
}

// Tables joined byte for byte keep the byte-order mark the second began
// with, at the start of a line: a person sees nothing there, and the fix
// removes it.
TEST(OtherSpellings, AByteOrderMarkWhereTablesWereJoinedIsRemoved) {
  constexpr int RECORDS = 64;
  const std::string table = grid_table([](int, int, long v) { return std::to_string(v); }, RECORDS);
  std::size_t line_30 = 0;
  for (int line = 1; line < 30; ++line) {
    line_30 = table.find('\n', line_30) + 1;
  }
  const FixedTable fixed =
      fix_table_text(table.substr(0, line_30) + "\xEF\xBB\xBF" + table.substr(line_30), "t", 10);
  EXPECT_EQ("", fixed.errors);
  EXPECT_EQ(1, fixed.byte_order_marks);
  EXPECT_EQ(0, fixed.spaces_made_plain);
  EXPECT_TRUE(gives_the_numbered_values(fixed.text, RECORDS));
}

// A scale factor printed above the columns, in each way programs print a
// power of ten, makes the table read two ways: the fix refuses, naming the
// power; a header line that names none is dropped, and the table fixed.
TEST(Affixes, AScaleFactorAboveTheRecordsReadsTwoWays) {
  constexpr int RECORDS = 64;
  const std::string table = grid_table([](int, int, long v) { return std::to_string(v); }, RECORDS);
  const struct {
    const char* header;
    int power;  // 0: no scale factor
  } cases[] = {
      {"a b c v1 v2 v3 (\xC3\x97"
       "10\xE2\x81\xBB\xC2\xB3)",
       -3},
      {"a b c v1 v2 v3 [x10^3]", 3},
      {"# a b c v1 v2 v3 *10**-6", -6},
      {"a b c values \xC2\xB7 10^2", 2},
      {"a b c v1 v2 v3 \xC3\x97"
       "1e-9",
       -9},
      {"a b c v1 v2 v3", 0},
      {"a b c max10^3 2x10 v3", 0},
      {"a b c v1 x10 v3", 0},
  };
  for (const auto& test_case : cases) {
    SCOPED_TRACE(test_case.header);
    const FixedTable fixed = fix_table_text(std::string(test_case.header) + "\n" + table, "t", 10);
    if (test_case.power == 0) {
      EXPECT_EQ("", fixed.errors);
      EXPECT_TRUE(gives_the_numbered_values(fixed.text, RECORDS));
      continue;
    }
    EXPECT_NE(std::string::npos, fixed.errors.find("the table reads two ways: the numbers below \""))
        << fixed.errors;
    EXPECT_NE(std::string::npos,
              fixed.errors.find("or each times 1e" + std::to_string(test_case.power) + ","))
        << fixed.errors;
    EXPECT_EQ("", fixed.text);
  }
}
