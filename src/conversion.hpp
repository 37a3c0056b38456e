// The conversion run: reads the text table, makes the counted line reads and
// writes the value file.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "table_input.hpp"

// Both files live at the root of drive C. Hosts without drive letters use the
// directory the program is started in instead.
#ifdef _WIN32
inline constexpr const char* INPUT_PATH = "C:\\garvo_data.txt";
inline constexpr const char* OUTPUT_PATH = "C:\\garvo_data.dat";
#else
inline constexpr const char* INPUT_PATH = "garvo_data.txt";
inline constexpr const char* OUTPUT_PATH = "garvo_data.dat";
#endif

inline constexpr const char* PROGRAM_NAME = "garvo-convert";

// Converts INPUT_PATH into OUTPUT_PATH; reports a failure on standard error.
// Returns the process exit status: 0 after a completed run, 1 after a failure.
int run_conversion();

// The same run between any two paths; a failure's line is appended to
// `errors`.
int convert_table(const std::filesystem::path& input_path, const std::filesystem::path& output_path,
                  std::string& errors);
