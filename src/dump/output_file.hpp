// The dump's other outputs, a picture or a numpy file, written as the
// converter writes its value file: the whole file, or nothing in its place.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string_view>

// Writes `bytes` to the file at `path` ("-": standard output). Returns 0,
// or reports the failure on `errors` as PROGRAM: PATH: REASON and returns 2.
int write_output_file(const char* program, const std::filesystem::path& path, std::string_view bytes,
                      std::ostream& errors);
