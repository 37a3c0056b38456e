// The value file dump: a value file back as a table in the input's own
// layout, which the converter turns into the same value file again, or as a
// picture or a numpy file.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>

// Writes the value file at `path` to `table`, one line per record. Returns
// the exit status: 0 when every value was written, 1 when a value is not a
// number (written as nan, which no table can hold; each is reported on
// `errors`), or when the file cannot be read or is not a value file.
int dump_values(const std::filesystem::path& path, std::ostream& table, std::ostream& errors);

// Writes the picture and the numpy file asked for, at the paths given,
// instead of the table; the same exit statuses.
int write_picture_and_npy(const std::filesystem::path& path, const std::optional<std::string>& picture,
                          const std::optional<std::string>& npy, std::ostream& errors);
