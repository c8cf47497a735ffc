// One test's result as the run loop receives it: from a worker thread, a
// child process, or the loop itself when the test reached its time limit.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "runner/core/events.h"

namespace runner {

struct TestCompletion {
  std::size_t index = 0;  // the test's place in the run
  TestDescriptor descriptor;
  TestOutcome outcome;
  std::optional<Duration> exec_time;
  std::string output;
};

}  // namespace runner
