// The grid, the one owner of which record is which grid point, and the grid
// check, which tells how a sequence of index fields leaves the grid's count.
#include "convert/grid.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "convert/grid_check.hpp"

namespace {

using Indices = std::array<float, LEADING_FIELD_COUNT>;

TEST(Grid, EveryRecordIsItsGridPointAndBack) {
  // No record names this point; it only gives the first pass something to copy over, since record
  // 0 has no point before it to be compared with.
  GridPoint last{0, 0, 0};
  for (int record = 0; record < RECORD_COUNT; ++record) {
    const GridPoint point = grid_point(record);
    ASSERT_EQ(record, grid_record(point)) << record;
    ASSERT_EQ(record, named_record(Indices{static_cast<float>(point.a), static_cast<float>(point.b),
                                           static_cast<float>(point.c)}))
        << record;
    // The inner index runs fastest: each record is the point after the last.
    if (record > 0) {
      const bool next_c = point.a == last.a && point.b == last.b && point.c == last.c + 1;
      // The step from (1,1,33) to (1,2,1), records 32 and 33 counted from 0: the middle index
      // moves on only when the inner one has reached its end and starts again at 1.
      const bool next_b = point.a == last.a && point.b == last.b + 1 && point.c == 1 && last.c == INNER_COUNT;
      // Both inner indices must have run out: (1,32,33) is followed by (2,1,1), which is record 32
      // * 33 = 1056.
      const bool next_a = point.a == last.a + 1 && point.b == 1 && point.c == 1 && last.b == MIDDLE_COUNT &&
                          last.c == INNER_COUNT;
      ASSERT_TRUE(next_c || next_b || next_a) << record;
    }
    last = point;
  }
  // The walk must end at the far corner; a grid that stopped short or ran past it could still pass
  // the step-by-step checks above.
  EXPECT_EQ(OUTER_COUNT, last.a);
  EXPECT_EQ(MIDDLE_COUNT, last.b);
  EXPECT_EQ(INNER_COUNT, last.c);
}

TEST(Grid, IndicesOutsideTheGridNameNoRecord) {
  // Each index one below and one above its range, then values that a plain conversion to int would
  // mishandle: 1.5 would be cut to 1, and 1e30 fits no int.
  const Indices outside[] = {
      {0, 1, 1},  {1, 0, 1},   {1, 1, 0},  {OUTER_COUNT + 1, 1, 1}, {1, MIDDLE_COUNT + 1, 1},
      {1, 1, 34}, {1.5, 1, 1}, {1, 1, -1}, {1, 1, 1e30F},
  };
  for (const auto& indices : outside) {
    EXPECT_EQ(std::nullopt, named_record(indices)) << indices[0] << " " << indices[1] << " " << indices[2];
  }
  EXPECT_EQ(std::optional<int>(RECORD_COUNT - 1),
            named_record(Indices{OUTER_COUNT, MIDDLE_COUNT, INNER_COUNT}));
}

TEST(Grid, IndexPatternIsTheIndexAsALineOfTheUsualFormWritesIt) {
  // Index 0 is no grid index, so the entry at 0 is left out.
  for (int index = 1; index < static_cast<int>(INDEX_PATTERNS.size()); ++index) {
    const std::string written = std::to_string(index) + " ";
    const IndexFieldPattern& pattern = INDEX_PATTERNS[static_cast<std::size_t>(index)];
    std::uint64_t text = 0;
    for (std::size_t byte = 0; byte < written.size(); ++byte) {
      // The first character goes into the lowest byte. Index 12 is written "12 ", bytes 0x31 0x32
      // 0x20, which gives the text 0x203231. The cast keeps a negative char from spreading its
      // sign over the higher bytes.
      text |= std::uint64_t{static_cast<unsigned char>(written[byte])} << (8 * byte);
    }
    EXPECT_EQ(text, pattern.text) << index;
    // One 0xFF for each character, the space included: 0xFFFFFF for "12 ". Because the space
    // counts, the pattern of 3 does not match the start of "30".
    EXPECT_EQ((std::uint64_t{1} << (8 * written.size())) - 1, pattern.mask) << index;
  }
}

TEST(Grid, RecordsAreNamedAsAPersonCountsThem) {
  // The argument counts records from 0, while the name counts them from 1, so record 33 is named
  // as record 34.
  EXPECT_EQ("(1,1,1)", grid_indices(0));
  EXPECT_EQ("record 2 (1,1,2)", record_name(1));
  EXPECT_EQ("record 34 (1,2,1)", record_name(INNER_COUNT));
  EXPECT_EQ("record 33792 (32,32,33)", record_name(RECORD_COUNT - 1));
}

// A sequence of record lines as the index fields name them, from a table in
// step with one change made to it, and the one finding the check makes.
struct GridCheckCase {
  // Becomes the end of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  std::vector<std::optional<int>> named;  // each line's, in order; nothing: no grid point
  GridDeparture departure;
  int line;  // the record line the finding is at, from 0
  // The record, from 0, that the finding carries; nothing where the line at fault names no grid
  // point.
  std::optional<int> finding_names = std::nullopt;
  int missing = 0;
};

void PrintTo(const GridCheckCase& test_case, std::ostream* out) { *out << test_case.name; }

// Far fewer than the grid's records: a sequence that merely stops early, still in step, must give
// no finding.
constexpr int LINES = 200;

std::vector<std::optional<int>> in_step() {
  std::vector<std::optional<int>> named;
  for (int line = 0; line < LINES; ++line) {
    named.emplace_back(line);
  }
  return named;
}

std::vector<std::optional<int>> with(std::vector<std::optional<int>> named, int line,
                                     std::optional<int> value) {
  named[static_cast<std::size_t>(line)] = value;
  return named;
}

std::vector<std::optional<int>> swapped(int line) {
  auto named = in_step();
  std::swap(named[static_cast<std::size_t>(line)], named[static_cast<std::size_t>(line + 1)]);
  return named;
}

std::vector<std::optional<int>> extra_line(int line, std::optional<int> value) {
  auto named = in_step();
  named.insert(named.begin() + line, value);
  return named;
}

std::vector<std::optional<int>> lines_missing(int line, int count) {
  auto named = in_step();
  named.erase(named.begin() + line, named.begin() + line + count);
  return named;
}

std::vector<std::optional<int>> lines_twice(int line, int count) {
  auto named = in_step();
  named.insert(named.begin() + line, named.begin() + line - count, named.begin() + line);
  return named;
}

std::vector<std::optional<int>> other_order() {
  std::vector<std::optional<int>> named;
  for (int line = 0; line < LINES; ++line) {  // the first index fastest
    const int a = line % OUTER_COUNT;
    const int b = line / OUTER_COUNT % MIDDLE_COUNT;
    named.emplace_back(grid_record({a + 1, b + 1, 1}));
  }
  return named;
}

const GridCheckCase GRID_CHECK_CASES[] = {
    {"typo", with(in_step(), 40, 47), GridDeparture::typo, 40, 47},
    {"typo_in_the_last_line", with(in_step(), LINES - 1, 3), GridDeparture::typo, LINES - 1, 3},
    {"no_grid_point", with(in_step(), 40, std::nullopt), GridDeparture::no_grid_point, 40},
    {"swapped", swapped(40), GridDeparture::swapped, 40, 41},
    {"extra_line", extra_line(40, 7), GridDeparture::extra_line, 40, 7},
    {"extra_line_naming_no_point", extra_line(40, std::nullopt), GridDeparture::extra_line, 40},
    {"a_line_missing", lines_missing(40, 1), GridDeparture::missing, 40, 41, 1},
    {"lines_missing", lines_missing(40, 33), GridDeparture::missing, 40, 73, 33},
    {"lines_twice", lines_twice(40, 5), GridDeparture::repeated, 40, 35},
    {"other_order", other_order(), GridDeparture::other_order, 1, grid_record({2, 1, 1})},
};

class GridCheckSequence : public testing::TestWithParam<GridCheckCase> {};

TEST_P(GridCheckSequence, TellsTheOneFindingAtItsLine) {
  const GridCheckCase& test_case = GetParam();
  GridCheck check;
  std::vector<GridFinding> findings;
  for (std::size_t line = 0; line < test_case.named.size(); ++line) {
    const int read = static_cast<int>(line);
    // Findings are gathered from every call, not just the one for the changed line, so one told
    // late or told twice shows up in the count. The position passed is the line counted from 1, in
    // column 1.
    for (const GridFinding& finding : check.line(read, test_case.named[line], {read + 1, 1}, false)) {
      findings.push_back(finding);
    }
  }
  for (const GridFinding& finding : check.end()) {
    findings.push_back(finding);
  }
  // Must stop the test when it fails: front() on an empty vector is undefined.
  ASSERT_EQ(1U, findings.size());
  const GridFinding& finding = findings.front();
  EXPECT_EQ(test_case.departure, finding.departure);
  EXPECT_EQ(test_case.line, finding.record);
  // The position must be that of the line at fault, not of a later line during which the finding
  // was told.
  EXPECT_EQ(test_case.line + 1, finding.at.line);
  EXPECT_EQ(test_case.finding_names, finding.named);
  EXPECT_EQ(test_case.missing, finding.missing);
}

INSTANTIATE_TEST_SUITE_P(Sequences, GridCheckSequence, testing::ValuesIn(GRID_CHECK_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GridCheckSequence, TableInStepTellsNothingAndIsCheckedFromTheFirstPoint) {
  GridCheck check;
  for (int read = 0; read < LINES; ++read) {
    EXPECT_TRUE(check.line(read, read, {read + 1, 1}, false).empty()) << read;
  }
  EXPECT_TRUE(check.end().empty());
  EXPECT_TRUE(check.starts_at_the_first_point());
  EXPECT_EQ(0, check.offset());
}

TEST(GridCheckSequence, TableNotStartingAtTheFirstPointIsNotChecked) {
  GridCheck check;
  for (int read = 0; read < LINES; ++read) {
    // The first line names record 5 and the rest jump by 7, wrapping at 200: 7, 14, ... 196, 3.
    // Out of step nearly throughout, yet nothing may be told, since the first line does not name
    // record 0.
    EXPECT_TRUE(check.line(read, read == 0 ? 5 : read * 7 % LINES, {read + 1, 1}, false).empty()) << read;
  }
  EXPECT_TRUE(check.end().empty());
  EXPECT_FALSE(check.starts_at_the_first_point());
}

}  // namespace
