// Which tests run right now, and which one runs on the calling thread. The worker that runs a
// test enters it with one RunningTestScope; panic reports (the thread's name), the line written
// when the program is interrupted (every test running), the terminate hook and the fatal-signal
// and exit handlers (the calling thread's test) all read this one registry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/cleanup.h"
#include "runner/core/capture.h"
#include "runner/core/descriptor.h"

namespace runner {

// Where a test runs: on a worker thread of its own, whose panic reports carry the test's name,
// or in place on the calling thread, which keeps its own name ("main").
enum class TestThread { OwnWorker, Caller };

// One test running on one thread; an entry of the registry's list while it runs.
struct RunningTest {
  const TestDescriptor* test = nullptr;
  std::size_t index = 0;
  bool names_thread = false;
  RunningTest* previous = nullptr;
  RunningTest* next = nullptr;
};

// The owner tag that the children a test starts carry (never 0, which means none).
constexpr std::uint64_t child_owner_tag(std::size_t index) {
  return static_cast<std::uint64_t>(index) + 1;
}

// For its lifetime: `test` is running on the calling thread, its output goes to `capture`
// (null: not captured) and the children it starts carry its owner tag.
class RunningTestScope {
 public:
  RunningTestScope(const TestDescriptor& test, std::size_t index, CaptureBuffer* capture, TestThread thread);
  ~RunningTestScope();
  RunningTestScope(const RunningTestScope&) = delete;
  RunningTestScope& operator=(const RunningTestScope&) = delete;

 private:
  RunningTest entry_;
  const RunningTest* outer_;
  CaptureScope capture_;
  platform::ChildOwnerScope owner_;
};

namespace detail {
// A plain pointer: trivially destructible, so safe in every thread's storage on every runtime.
inline thread_local const RunningTest* test_of_this_thread = nullptr;
}  // namespace detail

// The test running on the calling thread, or null. One thread-local read, no lock and no
// allocation: the fatal-signal and exit handlers call it.
inline const RunningTest* current_running_test() {
  return detail::test_of_this_thread;
}

// "error: interrupted by SIGINT; tests still running: a, b" (sorted by name), or
// "error: interrupted by SIGINT; no test was running".
std::string interrupted_line(std::string_view interruption);

}  // namespace runner
