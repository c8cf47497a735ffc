/*
 * Sorts a finished run into exit, crash or time limit, and words that ending as text. The
 * RunResult predicates and both describe functions read the same three fields, timed_out, signal
 * and exit_code, and share is_exception_code to tell a Windows exception from an ordinary exit
 * code. The text helpers add a system name where one is known, from the table here or from
 * detail::signal_name. Nothing here changes a run or keeps state between calls.
 */
#include <algorithm>
#include <array>
#include <csignal>
#include <cstdio>
#include <iterator>
#include <string>

#include "platform/process.h"
#include "platform/process_status_detail.h"

namespace platform {

namespace {

struct NamedStatus {
  std::uint32_t code;
  const char* name;
};

// The exception codes that programs crash with, as the system names them.
constexpr std::array kNtStatusNames = {
    NamedStatus{0xC0000005, "STATUS_ACCESS_VIOLATION"},
    NamedStatus{0xC0000006, "STATUS_IN_PAGE_ERROR"},
    NamedStatus{0xC0000008, "STATUS_INVALID_HANDLE"},
    NamedStatus{0xC000001D, "STATUS_ILLEGAL_INSTRUCTION"},
    NamedStatus{0xC0000025, "STATUS_NONCONTINUABLE_EXCEPTION"},
    NamedStatus{0xC0000026, "STATUS_INVALID_DISPOSITION"},
    NamedStatus{0xC000008C, "STATUS_ARRAY_BOUNDS_EXCEEDED"},
    NamedStatus{0xC000008D, "STATUS_FLOAT_DENORMAL_OPERAND"},
    NamedStatus{0xC000008E, "STATUS_FLOAT_DIVIDE_BY_ZERO"},
    NamedStatus{0xC000008F, "STATUS_FLOAT_INEXACT_RESULT"},
    NamedStatus{0xC0000090, "STATUS_FLOAT_INVALID_OPERATION"},
    NamedStatus{0xC0000091, "STATUS_FLOAT_OVERFLOW"},
    NamedStatus{0xC0000092, "STATUS_FLOAT_STACK_CHECK"},
    NamedStatus{0xC0000093, "STATUS_FLOAT_UNDERFLOW"},
    NamedStatus{0xC0000094, "STATUS_INTEGER_DIVIDE_BY_ZERO"},
    NamedStatus{0xC0000095, "STATUS_INTEGER_OVERFLOW"},
    NamedStatus{0xC0000096, "STATUS_PRIVILEGED_INSTRUCTION"},
    NamedStatus{0xC00000FD, "STATUS_STACK_OVERFLOW"},
    NamedStatus{0xC0000135, "STATUS_DLL_NOT_FOUND"},
    NamedStatus{0xC0000139, "STATUS_ENTRYPOINT_NOT_FOUND"},
    NamedStatus{0xC000013A, "STATUS_CONTROL_C_EXIT"},
    NamedStatus{0xC0000142, "STATUS_DLL_INIT_FAILED"},
    NamedStatus{0xC0000374, "STATUS_HEAP_CORRUPTION"},
    NamedStatus{0xC0000409, "STATUS_STACK_BUFFER_OVERRUN"},
    NamedStatus{0xC0000417, "STATUS_INVALID_CRUNTIME_PARAMETER"},
};

// "0xC0000005 (STATUS_ACCESS_VIOLATION)", or the bare code when it has no known name.
std::string exception_text(std::uint32_t code) {
  // Ten characters and the terminator fit: "0x" and the eight digits of a 32-bit code.
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(code));
  std::string text = hex;
  for (const NamedStatus& known : kNtStatusNames) {
    if (known.code == code) return text + " (" + known.name + ")";
  }
  return text;
}

// "11 (SIGSEGV)", or the bare number when it has no known name.
std::string signal_text(int signal) {
  const std::string name = detail::signal_name(signal);
  return std::to_string(signal) + (name.empty() ? "" : " (" + name + ")");
}

// Outside Windows the answer is false for every code, so 0xC0000005 there reads as plain status
// 3221225477 and crashes are known by signal alone.
bool is_exception_code(std::uint32_t code) {
#ifdef _WIN32
  // The range decides, not the name table: 0xC0001234 is an exception without a name, while
  // 0xBFFFFFFF is still an exit code.
  constexpr std::uint32_t kFirstNtStatusError = 0xC0000000;
  return code >= kFirstNtStatusError;
#else
  (void)code;
  return false;
#endif
}

}  // namespace

// A run past its time limit is neither exited nor crashed, whatever its signal or code; any other
// run is exactly one of the two.
bool RunResult::exited() const {
  return !timed_out && !signal && !is_exception_code(exit_code);
}

bool RunResult::crashed() const {
  return !timed_out && (signal || is_exception_code(exit_code));
}

bool RunResult::faulted() const {
#ifdef _WIN32
  return crashed();
#else
  // Signals that another process sends to end this one (SIGKILL, SIGTERM) are not its own crash.
  constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
  // crashed() must come first: with no exception codes on this platform, it is true only when
  // signal holds a value, which makes the dereference valid.
  return crashed() &&
         std::find(std::begin(kFaultSignals), std::end(kFaultSignals), *signal) != std::end(kFaultSignals);
#endif
}

// The time limit is not mentioned here: a timed-out run with code 1 gives
// "ExitStatus(ExitStatus(1))". The signal is tested before the code, so signal 11 with exit code
// 139 is reported as the signal.
std::string describe_exit_status(const RunResult& run) {
  if (run.signal) return "ExitStatus(signal: " + signal_text(*run.signal) + ")";
  if (is_exception_code(run.exit_code)) return "ExitStatus(exception: " + exception_text(run.exit_code) + ")";
  return "ExitStatus(ExitStatus(" + std::to_string(run.exit_code) + "))";
}

// Unlike describe_exit_status, this puts the time limit ahead of any signal or code.
std::string describe_ending(const RunResult& run) {
  if (run.timed_out) return "time limit";
  if (run.signal) return "signal " + signal_text(*run.signal);
  if (is_exception_code(run.exit_code)) return "exception " + exception_text(run.exit_code);
  return "status " + std::to_string(run.exit_code);
}

}  // namespace platform
