// Where the table is not read as meant, the check's warnings name what the
// reading found at their places: the person's words for the fault, then
// the converter's for what it makes of it, one message a fault.
#pragma once

#include <string>

#include "table/check_kinds.hpp"
#include "table/reading_problems.hpp"
#include "text/diagnostics.hpp"

// A warning of `kind` at `at`, about `columns` columns from there, where
// the reading found a problem: a zero byte, a control-Z or a text line in
// the check's own words, the problem then told; else what the person wrote
// there, then what the converter makes of it. The problem is marked told.
std::string warning_with_cause(ProblemsByLine& causes, CheckKind kind, Position at, long columns,
                               const std::string& message);
