// What the tools' command lines share, as GNU tools have it.
#pragma once

#include <iosfwd>
#include <string>

// Says what is wrong with the command line, and where help is; returns the
// exit status for it, 2.
int usage_error(const char* program, const char* usage, std::ostream& errors, const std::string& problem);

// The answer to --version.
void print_version(const char* program, std::ostream& out);
