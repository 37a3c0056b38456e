// What the three programs' mains share: the arguments in UTF-8 on every
// host, one line for any failure, and a console that stays open after a
// double-click.
#pragma once

#include "text/program.hpp"

// A program's command front: takes the arguments in UTF-8, the program's
// name first; returns the exit status.
using ProgramFront = int (*)(int argc, const char* const* argv);

// Runs the program's front on the process's arguments and returns its exit
// status. No failure ends it unreported: every one is a line on standard
// error, and the program's failure status. Started in a console of its own,
// as a double-click in Explorer starts it, it waits for Enter before the
// console closes.
int run_program(int argc, const char* const* argv, const Program& program, ProgramFront front);
