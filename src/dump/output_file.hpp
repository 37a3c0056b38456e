// The dump's other outputs, a picture or a numpy file, written as the
// converter writes its value file: the whole file, or nothing in its place.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string_view>

#include "host/operands.hpp"
#include "text/program.hpp"

// Writes `bytes` to the file at `path` ("-": standard output). Returns 0,
// or reports the failure on `errors` as PROGRAM: PATH: REASON (a write
// error on standard output as every program says one) and returns the
// program's failure status.
int write_output_file(const Program& program, const std::filesystem::path& path, std::string_view bytes,
                      std::ostream& errors);
