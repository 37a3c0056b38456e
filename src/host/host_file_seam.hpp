// The seam through which tests fail or follow the host calls: shared by the
// POSIX and the Windows halves of the host file module.
#pragma once

#include <system_error>

#include "host/host_file.hpp"

namespace host::seam {

// A fault that a test asked for, or nothing.
bool injected(Call call, InjectedFault& fault);
std::error_code injected_error(Call call);
// Tells a test that follows the calls what one of them did.
void record(Call call, const CallDetails& details);

// The host call, unless a test has made it fail; recorded when it succeeds.
template <class HostCall>
std::error_code call_host(Call call, const CallDetails& details, HostCall host_call) {
  if (const auto error = injected_error(call)) {
    return error;
  }
  const std::error_code error = host_call();
  if (!error) {
    record(call, details);
  }
  return error;
}

}  // namespace host::seam
