// garvo-check's command line.
#pragma once

#include <iosfwd>

// Parses the command line and checks, or fixes. Returns the exit status.
// `standard_streams` says that `out` and `errors` write to the process's
// standard output and error, whose terminals can show colour.
int run_check(int argc, const char* const* argv, std::ostream& out, std::ostream& errors,
              bool standard_streams = false);
