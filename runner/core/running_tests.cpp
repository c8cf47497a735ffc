#include "runner/core/running_tests.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "runner/core/panic.h"

namespace runner {
namespace {

// Every test running, in one list through the entries that the scopes own.
struct RunningRegistry {
  std::mutex mutex;
  RunningTest* first = nullptr;
};

// Never destroyed: an interruption may come while static destructors run.
RunningRegistry& running_registry() {
  static RunningRegistry* const instance = new RunningRegistry;
  return *instance;
}

}  // namespace

RunningTestScope::RunningTestScope(const TestDescriptor& test, std::size_t index, CaptureBuffer* capture,
                                   TestThread thread)
    : entry_{&test, index, thread == TestThread::OwnWorker},
      outer_(detail::test_of_this_thread),
      capture_(capture),
      owner_(child_owner_tag(index)) {
  // Thread ids follow the order in which the workers start, as the panic reports number them.
  if (entry_.names_thread) (void)current_thread_id();
  {
    std::lock_guard lock(running_registry().mutex);
    entry_.next = running_registry().first;
    if (entry_.next != nullptr) entry_.next->previous = &entry_;
    running_registry().first = &entry_;
  }
  detail::test_of_this_thread = &entry_;
}

RunningTestScope::~RunningTestScope() {
  detail::test_of_this_thread = outer_;
  std::lock_guard lock(running_registry().mutex);
  if (entry_.previous != nullptr) {
    entry_.previous->next = entry_.next;
  } else {
    running_registry().first = entry_.next;
  }
  if (entry_.next != nullptr) entry_.next->previous = entry_.previous;
}

std::string interrupted_line(std::string_view interruption) {
  std::string line = "error: interrupted by " + std::string(interruption);
  // Held until the line is made: the names belong to the workers that run the tests.
  std::lock_guard lock(running_registry().mutex);
  std::vector<std::string_view> names;
  for (const RunningTest* running = running_registry().first; running != nullptr; running = running->next) {
    names.push_back(running->test->name);
  }
  if (names.empty()) return line + "; no test was running";
  std::sort(names.begin(), names.end());
  line += "; tests still running: ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) line += ", ";
    line += names[i];
  }
  return line;
}

}  // namespace runner
