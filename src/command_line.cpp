/*
 * Writes the tools' shared replies to a stream the caller chooses.
 */
#include "command_line.hpp"

#include <ostream>

int usage_error(const char* program, const char* usage, std::ostream& errors, const std::string& problem) {
  // `usage` must end with its own line feed, or "Try" joins its last line.
  errors << program << ": " << problem << "\n"
         << usage << "Try '" << program << " --help' for more information.\n";
  return 2;
}

void print_version(const char* program, std::ostream& out) { out << program << " " << GARVO_VERSION << "\n"; }
