#include <windows.h>

#include <atomic>
#include <csignal>

#include "platform/fatal_signals.h"
#include "platform/process.h"

namespace platform {
namespace {

constexpr std::uint32_t kAbortStatus = 3;

void (*fatal_action)(const FatalEnding&) = nullptr;
std::atomic<bool> handled{false};

void report(std::uint32_t code) {
  if (handled.exchange(true)) return;
  RunResult ending;
  ending.exit_code = code;
  fatal_action(FatalEnding{describe_ending(ending)});
}

// The process then ends with the exception's code, as without the filter.
LONG WINAPI unhandled_exception(EXCEPTION_POINTERS* exception) {
  report(exception->ExceptionRecord->ExceptionCode);
  return EXCEPTION_CONTINUE_SEARCH;
}

// The C runtime's abort() raises SIGABRT, then exits with status 3.
void aborting(int) {
  report(kAbortStatus);
}

}  // namespace

void on_fatal_signal(void (*on_fatal)(const FatalEnding& ending)) {
  fatal_action = on_fatal;
  SetUnhandledExceptionFilter(unhandled_exception);
  std::signal(SIGABRT, aborting);
}

void use_alternate_signal_stack() {}

}  // namespace platform
