/*
 * Words failures as messages and turns them into exit statuses; finish_output chains the flush,
 * the stream check and the report at a run's end.
 */
#include "text/program.hpp"

#include <cerrno>
#include <ostream>

std::string failure_message(const Program& program, std::string_view file, std::string_view reason) {
  std::string message(program.name);
  message.append(": ").append(file).append(": ").append(reason);
  return message;
}

int report_failure(const Program& program, std::ostream& errors, std::string_view file,
                   std::string_view reason) {
  errors << failure_message(program, file, reason) << '\n';
  return program.failure_status;
}

std::error_code output_error(const std::ostream& out) {
  if (out) {
    return {};
  }
  // An error_code of 0 tests as no error, so a failed stream with errno 0 would pass for success
  // in finish_output without EIO.
  return {errno != 0 ? errno : EIO, std::generic_category()};
}

std::string write_error_message(const Program& program, std::error_code reason) {
  return std::string(program.name) + ": write error: " + reason.message();
}

int write_error(const Program& program, std::ostream& errors, std::error_code reason) {
  errors << write_error_message(program, reason) << "\n";
  return program.failure_status;
}

int finish_output(const Program& program, std::ostream& out, std::ostream& errors, int status) {
  // Buffered bytes may meet their write error only here, so the stream is tested after it.
  out.flush();
  const std::error_code error = output_error(out);
  // A failed write outranks `status`: with CHECK_PROGRAM, 1 becomes 2.
  return error ? write_error(program, errors, error) : status;
}
