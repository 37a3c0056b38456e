// The reading's problems as a report tells them: a problem that repeats on
// many lines is told once, at its first line, with how many lines share
// it, so that a table with the same fault on every line gets one message,
// not one a line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "table/reading.hpp"
#include "text/diagnostics.hpp"

struct ToldProblem {
  const ReadingProblem* first;  // of the problems alike: of one kind, with one message
  long lines = 1;               // how many lines have it
  long problems = 1;            // how many problems it stands for, more than one a line where so
  // The reading kept no more problems of its kind: more lines may have it.
  bool at_least = false;
};

// The reading's problems, those alike as one, in the order of their first;
// with `told`, less those it marks (by their index in reading.problems),
// which a report has told otherwise.
std::vector<ToldProblem> problems_to_tell(const TableReading& reading,
                                          const std::vector<bool>* told = nullptr);

// A problem the reading found on a line is the cause of the converter's
// warning on that line: the warning names it, once, and it is not told
// again. Each line's problems in their order, and which were told.
struct ProblemsByLine {
  const TableReading* reading = nullptr;
  std::vector<std::size_t> order;  // indices into reading.problems, by line
  std::vector<bool> told;          // by index into reading.problems
};

// Where the reading's lines are the lines the converter reads: its text is
// the table's own bytes, and no line ends in a carriage return alone.
// Else no problem is matched to a line.
ProblemsByLine problems_by_line(const TableReading& reading);

// The first problem of one of `kinds` not yet told on `line`, where it
// covers a column from `column` on for `span` columns, now marked told; or
// none.
const ReadingProblem* take_problem_at(ProblemsByLine& problems, Position at, long span,
                                      std::initializer_list<ReadingProblemKind> kinds);

// "2,000 lines: MESSAGE", "3 times on 2 lines: MESSAGE" where a line has it
// more than once, or the message alone where it stands for one problem;
// "at least 2,000 lines: ..." where the reading kept no more of its kind.
std::string told_message(const ToldProblem& told);

// Where a problem stands in the table, and the line it is on; a problem
// about the table as a whole has line 0 and no line.
Position problem_position(const TableReading& reading, const ReadingProblem& problem);
std::string_view problem_line(const TableReading& reading, const ReadingProblem& problem);
