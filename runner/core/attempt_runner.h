// Where an attempt of a test runs when not on the worker's own thread: in a child process of
// the program (process isolation), which the worker waits for.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runner/core/descriptor.h"
#include "runner/core/test_completion.h"

namespace runner {

class AttemptRunner {
 public:
  virtual ~AttemptRunner() = default;
  // Runs attempt number `attempt` (from 1) of the test and waits for its completion. Safe to
  // call from several worker threads at once.
  virtual TestCompletion run(std::size_t index, std::uint32_t attempt, const TestDescriptor& test) const = 0;
};

}  // namespace runner
