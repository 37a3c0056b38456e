// garvo-convert's command line: with no operand, the fixed files; with
// TABLE [VALUES], the files the user names.
#pragma once

// Runs garvo-convert with its arguments (the program's name first, in
// UTF-8); returns its exit status.
int run_convert_command(int argc, const char* const* argv);
