/*
 * Keeps two process-wide test hooks, an injector asked for a fault before a host call and a
 * recorder told afterwards; while null, neither has any effect.
 */
#include "host/host_file.hpp"

#include "host/host_file_seam.hpp"

namespace host {
namespace {

FaultInjector fault_injector = nullptr;
CallRecorder call_recorder = nullptr;

}  // namespace

bool console_of_its_own(const ConsoleFacts& facts) {
  // Exactly one: the default count of 0 also gives false.
  return facts.processes == 1 && facts.input && facts.output && facts.error;
}

void set_fault_injector(FaultInjector injector) { fault_injector = injector; }
void set_call_recorder(CallRecorder recorder) { call_recorder = recorder; }

namespace seam {

bool injected(Call call, InjectedFault& fault) {
  return fault_injector != nullptr && fault_injector(call, fault);
}

std::error_code injected_error(Call call) {
  InjectedFault fault;
  // A fault that sets only `short_count` leaves `error` empty, so it comes back as no error.
  return injected(call, fault) ? fault.error : std::error_code{};
}

void record(Call call, const CallDetails& details) {
  if (call_recorder != nullptr) {
    call_recorder(call, details);
  }
}

}  // namespace seam
}  // namespace host
