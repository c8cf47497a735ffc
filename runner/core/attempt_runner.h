// Where an attempt of a test runs when not on the worker's own thread: in a child process of
// the program (process isolation), which the worker waits for. The runner of attempts tells what
// happened to the child; the worker judges it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/process.h"
#include "runner/core/descriptor.h"
#include "runner/core/events.h"

namespace runner {

// What happened to one attempt of a test in a child process: the facts its verdict is made from.
struct ChildAttempt {
  // Why the child could not be started; nothing when it ran.
  std::optional<std::string> start_error;
  // How the child ended, with all it printed (standard output and error merged).
  platform::RunResult process;
  // The message of a child ended at its time limit ("test timed out after 2 s").
  std::string time_limit_message;
  // The verdict the child made of the test body, and its time, when it lived to leave its record.
  std::optional<TestOutcome> recorded_outcome;
  std::optional<Duration> recorded_exec_time;
  // From the child's start to its end, when the run measures times.
  std::optional<Duration> elapsed;
  // The output already went on to standard output (the run does not capture).
  bool output_forwarded = false;
};

class AttemptRunner {
 public:
  virtual ~AttemptRunner() = default;
  // Runs attempt number `attempt` (from 1) of the test and waits for it to end. Safe to call
  // from several worker threads at once.
  virtual ChildAttempt run(std::size_t index, std::uint32_t attempt, const TestDescriptor& test) const = 0;
};

}  // namespace runner
