// The conversion run: reads the text table, makes the counted line reads and
// writes the value file.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "convert/grid_check.hpp"
#include "convert/record_line_scanner.hpp"
#include "convert/table_input.hpp"
#include "host/operands.hpp"
#include "text/program.hpp"

// Both files live at the root of drive C. Hosts without drive letters use the
// directory the program is started in instead.
#ifdef _WIN32
inline constexpr const char* INPUT_PATH = "C:\\garvo_data.txt";
inline constexpr const char* OUTPUT_PATH = "C:\\garvo_data.dat";
#else
inline constexpr const char* INPUT_PATH = "garvo_data.txt";
inline constexpr const char* OUTPUT_PATH = "garvo_data.dat";
#endif

// What a completed run did to values the table holds: each is worth a
// warning, since the value file does not hold what the table says.
struct TableFindings {
  // Reads that found the end of the input: each repeats the last record. Once
  // the input ends every later read finds it, so the reads before it are the
  // table's record lines.
  int empty_reads = 0;
  int lines_without_a_number = 0;          // record lines with a value field that gave no number
  int lines_with_text_after_a_number = 0;  // ... with a value field whose text goes on after its number
  // Where record lines name other grid points than their records, where
  // the first names 1 1 1: the first place that shifts the records after
  // it, or else the first such line.
  std::optional<GridFinding> grid_departure;
  int grid_offset = 0;  // the record the last line in step named, less the record it was
  // Where the lines name every grid point once, in another order: the
  // records that hold another point's values than their own.
  int records_out_of_grid_order = 0;
  int points_named_twice = 0;  // of a table in another order
  // Lines after the run's last read that hold numbers, of those it read
  // ahead; all there are where the input had ended.
  int lines_with_numbers_after = 0;
  bool all_lines_after_seen = false;
};

// Converts INPUT_PATH into OUTPUT_PATH; reports a failure, and what the run
// did to the table's values, on standard error, the warnings in colour
// where asked. Returns the process exit status: 0 after a completed run, 1
// after a failure.
int run_conversion(bool colour = false);

// The same run between any two paths, "-" standing for standard input or
// standard output; a failure's line is appended to `errors`, and a
// completed run's findings go to `findings` when it is given.
int convert_table(const std::filesystem::path& input_path, const std::filesystem::path& output_path,
                  std::string& errors, TableFindings* findings = nullptr);

// The records the run writes for a table of these bytes, every one of the
// RECORD_COUNT reads; none when the table holds no character.
std::vector<ValueRecord> converted_records(std::string_view table);

// One line for each finding, "PROGRAM: TABLE: warning: ...", without a line
// feed, each naming garvo-check as the way to see where, in colour where
// asked; `table_operand` is the table as the user named it.
std::vector<std::string> finding_warnings(const TableFindings& findings, const std::string& table_operand,
                                          bool colour = false);

// Converts between the two paths and reports on standard error: a failure,
// or the findings of a completed run. Returns the exit status.
int run_conversion(const std::filesystem::path& input_path, const std::filesystem::path& output_path,
                   const std::string& table_operand, bool colour = false);
