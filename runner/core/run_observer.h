// The one seam between the run loop and those who follow a run: the report,
// the log file and the watch that completes report files when a test takes
// the process down. The loop calls every observer in order, one event at a
// time: on its own thread, or on a pool's worker that holds the reporting
// turn; the first output error ends the run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "runner/core/events.h"
#include "runner/core/test_completion.h"

namespace runner {

class RunObserver {
 public:
  virtual ~RunObserver() = default;

  virtual IoError run_started(std::uint64_t /*test_count*/, std::optional<std::uint64_t> /*shuffle_seed*/) {
    return {};
  }
  // `summary`: the counts so far.
  virtual IoError test_started(std::size_t /*index*/, const TestDescriptor& /*test*/,
                               const RunSummary& /*summary*/) {
    return {};
  }
  virtual IoError test_still_running(const TestDescriptor& /*test*/) { return {}; }
  // `before`: the counts without this test; the loop counts it after every observer has seen it.
  virtual IoError test_finished(const TestCompletion& /*completion*/, const RunSummary& /*before*/) {
    return {};
  }
  virtual IoError run_finished(const RunSummary& /*summary*/) { return {}; }
};

}  // namespace runner
