/*
 * While a TerminateHook lives, std::terminate writes the thread's captured output, then a panic
 * report, then completes the run's reports and aborts. Destroying the hook puts the earlier
 * handler back.
 */
#include "runner/recovery/terminate_hook.h"

#include <cstdlib>

#include "platform/output_stream.h"
#include "runner/core/capture.h"
#include "runner/core/panic.h"
#include "runner/recovery/dying_run.h"

namespace runner {
namespace {

[[noreturn]] void report_and_abort() {
  // Keep the real streams locked for good: no other thread writes past here.
  auto streams = lock_real_streams();
  streams.release();
  if (CaptureBuffer* target = current_capture_target()) {
    (void)platform::standard_output().write(target->copy());
  }
  // This text stays when no exception is in flight, as when a test calls std::terminate itself.
  PanicPayload payload = text_payload("the test ended the process without unwinding (std::terminate)");
  if (std::exception_ptr in_flight = std::current_exception()) {
    try {
      // Rethrown so that current_panic_payload runs inside a handler, with this exception as the
      // current one.
      std::rethrow_exception(in_flight);
    } catch (...) {
      payload = current_panic_payload();
    }
  }
  (void)platform::standard_error().write(panic_report(payload));
  complete_reports_of_dying_run("std::terminate");
  std::abort();
}

}  // namespace

TerminateHook::TerminateHook() : previous_(std::set_terminate(report_and_abort)) {}

TerminateHook::~TerminateHook() {
  std::set_terminate(previous_);
}

}  // namespace runner
