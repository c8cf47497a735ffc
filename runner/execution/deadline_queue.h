// The moments the run loop must wake at, notices and time limits together:
// when a running test gets its long-running notice, and when it reaches its
// time limit. Entries of tests that have ended are dropped as they surface.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <queue>
#include <tuple>
#include <vector>

#include "runner/execution/completion_queue.h"

namespace runner {

struct Deadline {
  // A notice comes before a time limit due at the same moment.
  enum class Kind { Notice, TimeLimit };
  RunClock::TimePoint due;
  Kind kind = Kind::Notice;
  std::size_t index = 0;  // the test's place in the run

  friend bool operator>(const Deadline& a, const Deadline& b) {
    return std::tie(a.due, a.kind, a.index) > std::tie(b.due, b.kind, b.index);
  }
};

class DeadlineQueue {
 public:
  using IsRunning = std::function<bool(std::size_t index)>;

  void add(Deadline deadline) { heap_.push(deadline); }

  // The earliest deadline of a test that still runs.
  std::optional<RunClock::TimePoint> next(const IsRunning& is_running) {
    while (!heap_.empty() && !is_running(heap_.top().index)) heap_.pop();
    if (heap_.empty()) return std::nullopt;
    return heap_.top().due;
  }

  // Removes the deadlines reached at `now` of tests that still run, earliest first.
  std::vector<Deadline> take_due(RunClock::TimePoint now, const IsRunning& is_running) {
    std::vector<Deadline> due;
    while (!heap_.empty() && heap_.top().due <= now) {
      if (is_running(heap_.top().index)) due.push_back(heap_.top());
      heap_.pop();
    }
    return due;
  }

 private:
  std::priority_queue<Deadline, std::vector<Deadline>, std::greater<>> heap_;
};

}  // namespace runner
