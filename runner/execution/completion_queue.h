// What a worker sends when its test has finished, and the unbounded
// multi-producer queue that carries it to the run loop. The loop sleeps on
// a condition variable until a completion arrives or a deadline passes.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "runner/core/test_completion.h"

namespace runner {

class CompletionQueue {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  void push(TestCompletion completion) {
    {
      std::lock_guard lock(mutex_);
      items_.push_back(std::move(completion));
    }
    ready_.notify_one();
  }

  // Waits until a completion is there or, given a deadline, until it passes.
  std::optional<TestCompletion> pop_until(std::optional<TimePoint> deadline) {
    std::unique_lock lock(mutex_);
    const auto has_item = [&] { return !items_.empty(); };
    if (deadline) {
      if (!ready_.wait_until(lock, *deadline, has_item)) return std::nullopt;
    } else {
      ready_.wait(lock, has_item);
    }
    TestCompletion front = std::move(items_.front());
    items_.pop_front();
    return front;
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<TestCompletion> items_;
};

// The run loop's view of time: the real steady clock, or a test's stand-in.
class RunClock {
 public:
  using TimePoint = CompletionQueue::TimePoint;
  virtual ~RunClock() = default;
  virtual TimePoint now() = 0;
  // The next completion, or nothing once `deadline` has been reached.
  virtual std::optional<TestCompletion> wait(CompletionQueue& queue, std::optional<TimePoint> deadline) = 0;
  // Waits on `woken`, whose mutex `lock` holds, until `ready()` or, given a deadline, until it
  // has been reached; false at the deadline. For the coordinator of a pool of workers, who read
  // `now()` under the same lock.
  virtual bool wait(std::unique_lock<std::mutex>& lock, std::condition_variable& woken,
                    std::optional<TimePoint> deadline, const std::function<bool()>& ready) = 0;
};

class SteadyRunClock final : public RunClock {
 public:
  TimePoint now() override { return std::chrono::steady_clock::now(); }
  std::optional<TestCompletion> wait(CompletionQueue& queue, std::optional<TimePoint> deadline) override {
    return queue.pop_until(deadline);
  }
  bool wait(std::unique_lock<std::mutex>& lock, std::condition_variable& woken,
            std::optional<TimePoint> deadline, const std::function<bool()>& ready) override {
    if (!deadline) {
      woken.wait(lock, ready);
      return true;
    }
    return woken.wait_until(lock, *deadline, ready);
  }
};

}  // namespace runner
