#include "table/reading_problems.hpp"

#include <map>
#include <utility>

std::vector<ToldProblem> problems_to_tell(const TableReading& reading) {
  std::vector<ToldProblem> told;
  std::vector<std::uint32_t> last_line;  // of each told problem's lines, counted
  std::map<std::pair<ReadingProblemKind, std::string_view>, std::size_t> alike;
  for (const ReadingProblem& problem : reading.problems) {
    const auto [entry, first] = alike.try_emplace({problem.kind, problem.message}, told.size());
    if (first) {
      told.push_back({&problem});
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

std::string told_message(const ToldProblem& told) {
  const auto times = static_cast<std::uint64_t>(told.problems);
  const auto lines = static_cast<std::uint64_t>(told.lines);
  std::string count;
  if (times == lines) {
    count = lines == 1 ? "" : grouped(lines) + " lines: ";
  } else {
    count = grouped(times) + " times" + (lines == 1 ? "" : " on " + grouped(lines) + " lines") + ": ";
  }
  return count + told.first->message;
}

std::string_view problem_line(const TableReading& reading, const ReadingProblem& problem) {
  return problem.line == 0 ? std::string_view() : reading_line(reading, problem.line);
}

Position problem_position(const TableReading& reading, const ReadingProblem& problem) {
  if (problem.line == 0) {
    return {0, 0};
  }
  const std::size_t offset = problem.start - reading.line_starts[problem.line - 1];
  return {static_cast<long>(problem.line), display_column(problem_line(reading, problem), offset)};
}
