// garvo-convert's command line: with no operand, the fixed files; with
// TABLE [VALUES], the files the user names.
#pragma once

#include <string>
#include <vector>

// Runs garvo-convert with `arguments` (after the program's name, in UTF-8);
// returns its exit status.
int run_convert_command(const std::vector<std::string>& arguments);
