/*
 * Opens, fills and commits one ValueFile in that order, turning a failure into a message and a
 * status.
 */
#include "dump/output_file.hpp"

#include <ostream>

#include "convert/value_file.hpp"
#include "host/operands.hpp"
#include "text/program.hpp"

int write_output_file(const Program& program, const std::filesystem::path& path, std::string_view bytes,
                      std::ostream& errors) {
  ValueFile stream;
  if (path == std::filesystem::path(STANDARD_INPUT_OPERAND)) {
    open_value_stream(stream, host::standard_output());
  } else if (!open_value_file(stream, path)) {
    // The failed open has already abandoned the stream, so nothing is left to release.
    errors << program.name << ": " << operand_name(path) << ": " << stream.error.message() << '\n';
    return program.failure_status;
  }
  // A failed write shows only at the commit, which also flushes the last bytes, up to 64 KiB.
  write_bytes(stream, bytes);
  if (!commit_value_file(stream)) {
    if (stream.streamed) {
      return write_error(program, errors, stream.error);
    }
    errors << program.name << ": " << operand_name(path) << ": " << stream.error.message() << '\n';
    return program.failure_status;
  }
  return 0;
}
