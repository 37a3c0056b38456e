/*
 * Turns the problems a reading kept into what is told of them: problems alike are grouped under
 * one message with their counts, and single ones are found by line and column. problems_by_line
 * builds the sorted index that take_problem_at searches, and each problem taken there is flagged
 * in told. Those flags are indexed like reading.problems, the form problems_to_tell expects in
 * told_elsewhere to leave out what was told already. The results point into the reading, so it
 * must outlive them with its problems unmoved.
 */
#include "table/reading_problems.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <numeric>
#include <utility>

std::vector<ToldProblem> problems_to_tell(const TableReading& reading,
                                          const std::vector<bool>* told_elsewhere) {
  std::vector<ToldProblem> told;
  std::vector<std::uint32_t> last_line;  // of each told problem's lines, counted
  std::map<std::pair<ReadingProblemKind, std::string_view>, std::size_t> alike;
  // Counted over the whole list, problems told elsewhere included, because problem_counts includes
  // them too.
  std::array<long, READING_PROBLEM_KIND_COUNT> kept{};
  for (const ReadingProblem& problem : reading.problems) {
    ++kept[static_cast<std::size_t>(problem.kind)];
  }
  for (std::size_t index = 0; index < reading.problems.size(); ++index) {
    const ReadingProblem& problem = reading.problems[index];
    if (told_elsewhere != nullptr && (*told_elsewhere)[index]) {
      continue;
    }
    const auto [entry, first] = alike.try_emplace({problem.kind, problem.message}, told.size());
    if (first) {
      const auto kind = static_cast<std::size_t>(problem.kind);
      // More problems found of this kind than kept means that some alike may be missing, so the
      // count is a lower bound: 12,000 found and 10,000 kept, say.
      told.push_back({&problem, 1, 1, reading.problem_counts[kind] > kept[kind]});
      last_line.push_back(problem.line);
      continue;
    }
    ToldProblem& same = told[entry->second];
    ++same.problems;
    if (last_line[entry->second] != problem.line) {
      ++same.lines;
      last_line[entry->second] = problem.line;
    }
  }
  return told;
}

ProblemsByLine problems_by_line(const TableReading& reading) {
  ProblemsByLine problems{&reading, {}, std::vector<bool>(reading.problems.size())};
  // The order stays empty here, so take_problem_at finds nothing and every flag stays false.
  if (reading.decoded != nullptr || reading.counts.line_ends_cr > 0) {
    return problems;
  }
  problems.order.resize(reading.problems.size());
  std::iota(problems.order.begin(), problems.order.end(), std::size_t{0});
  std::stable_sort(problems.order.begin(), problems.order.end(), [&reading](std::size_t a, std::size_t b) {
    return reading.problems[a].line < reading.problems[b].line;
  });
  return problems;
}

const ReadingProblem* take_problem_at(ProblemsByLine& problems, Position at, long span,
                                      std::initializer_list<ReadingProblemKind> kinds) {
  const TableReading& reading = *problems.reading;
  const std::vector<ReadingProblem>& all = reading.problems;
  // Windows's long is 32 bits: a line is compared as the wider of the two.
  const auto line_of = [&all](std::size_t index) { return std::int64_t{all[index].line}; };
  auto next =
      std::lower_bound(problems.order.begin(), problems.order.end(), std::int64_t{at.line},
                       [&line_of](std::size_t index, std::int64_t line) { return line_of(index) < line; });
  for (; next != problems.order.end() && line_of(*next) == at.line; ++next) {
    const ReadingProblem& problem = all[*next];
    if (problems.told[*next] || std::find(kinds.begin(), kinds.end(), problem.kind) == kinds.end()) {
      continue;
    }
    const std::size_t offset = problem.start - reading.line_starts[problem.line - 1];
    const std::string_view line = problem_line(reading, problem);
    const long first = display_column(line, offset);
    const long end = display_column(line, std::min(line.size(), offset + problem.length));
    // A line's count of fields, and a text line, are about the whole line.
    const bool whole_line =
        problem.kind == ReadingProblemKind::field_count || problem.kind == ReadingProblemKind::text_line;
    // Half-open ranges must overlap; a problem clamped to nothing at the line's end still takes
    // one column.
    if (whole_line || (first < at.column + span && at.column < std::max(end, first + 1))) {
      problems.told[*next] = true;
      return &problem;
    }
  }
  return nullptr;
}

std::string told_message(const ToldProblem& told) {
  const std::string count =
      alike_count(static_cast<std::uint64_t>(told.problems), static_cast<std::uint64_t>(told.lines));
  return (told.at_least && !count.empty() ? "at least " : "") + count + told.first->message;
}

std::string_view problem_line(const TableReading& reading, const ReadingProblem& problem) {
  return problem.line == 0 ? std::string_view() : reading_line(reading, problem.line);
}

Position problem_position(const TableReading& reading, const ReadingProblem& problem) {
  // Returns before line - 1 would wrap around as an index.
  if (problem.line == 0) {
    return {0, 0};
  }
  const std::size_t offset = problem.start - reading.line_starts[problem.line - 1];
  return {static_cast<long>(problem.line), display_column(problem_line(reading, problem), offset)};
}
