// Who is speaking, and how it ends: the three programs' identities, their
// families' exit statuses, and the messages every program writes alike.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <system_error>

// The exit statuses of the two families GNU tools have. A converter (as cp
// and cat) ends 0 when it has done its work and 1 when it failed; a comparer
// (as diff and grep) 0 when it found nothing to report, 1 when it did, and 2
// on trouble. Both end 2 when the command line is wrong.
inline constexpr int CONVERTER_FAILURE = 1;
inline constexpr int COMPARER_TROUBLE = 2;
inline constexpr int USAGE_STATUS = 2;

// What the shared messages need of a program: its name, its operands as
// the usage line shows them ("[TABLE [VALUES]]"), and its family's exit
// status for a failure.
struct Program {
  const char* name;
  const char* operands;
  int failure_status;
};

inline constexpr Program CONVERT_PROGRAM{"garvo-convert", "[TABLE [VALUES]]", CONVERTER_FAILURE};
inline constexpr Program CHECK_PROGRAM{"garvo-check", "[TABLE]", COMPARER_TROUBLE};
inline constexpr Program DUMP_PROGRAM{"garvo-dump", "[VALUES]", CONVERTER_FAILURE};

// "PROGRAM: FILE: REASON", as every failure about a file is told; without a
// line feed.
std::string failure_message(const Program& program, std::string_view file, std::string_view reason);
// Writes failure_message and a line feed; returns the program's failure status.
int report_failure(const Program& program, std::ostream& errors, std::string_view file,
                   std::string_view reason);

// Why the last write to `out` failed, or nothing when it did not. Asked at
// once after the write, before another call can change the reason.
std::error_code output_error(const std::ostream& out);
// "PROGRAM: write error: REASON", as cat says it, for a failed write to
// standard output; without a line feed.
std::string write_error_message(const Program& program, std::error_code reason);
// Writes write_error_message; returns the program's failure status.
int write_error(const Program& program, std::ostream& errors, std::error_code reason);
// Flushes `out`; returns `status`, or write_error's when the flush fails.
int finish_output(const Program& program, std::ostream& out, std::ostream& errors, int status);
