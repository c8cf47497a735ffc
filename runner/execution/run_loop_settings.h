// What the run loop is given besides the options, by the one who joins the stages for a run.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "runner/core/attempt_runner.h"
#include "runner/execution/completion_queue.h"
#include "runner/execution/test_scheduler.h"

namespace runner {

// How long a test may run in the parallel loop before the user is told.
inline constexpr std::chrono::seconds kLongRunningNotice{60};

struct RunLoopSettings {
  RunClock& clock;
  // Reruns of a failed test.
  std::uint32_t retries = 0;
  // The time limit of a test, and the message of one that reaches it.
  std::optional<std::chrono::milliseconds> time_limit;
  std::string time_limit_message;
  // Where every attempt runs when the run isolates its tests; null: on the workers.
  std::shared_ptr<const AttemptRunner> isolation;
  // Otherwise, for the tests that ask for a child process of their own.
  std::shared_ptr<const AttemptRunner> isolation_on_request;
  // Workers take an alternate signal stack (report files are completed after a crash).
  bool alternate_signal_stack = false;
  // How many tests of a group may run at once.
  GroupLimits group_limits = {};
  // The run starts no test after this many failures, and lets the tests running finish.
  std::optional<std::uint64_t> max_failures = std::nullopt;
  // The plain tests run on a pool of long-lived workers instead of a new thread each.
  bool pool = false;
};

}  // namespace runner
