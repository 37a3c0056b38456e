// garvo-dump's command line.
#pragma once

#include <iosfwd>

// Parses the command line and dumps. Returns the exit status.
int run_dump(int argc, const char* const* argv, std::ostream& out, std::ostream& errors);
