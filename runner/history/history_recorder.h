// Follows a run and keeps every test attempt as the history records it. A test's duration is
// its measured time when the run measures it (--report-time), else the time from its start to
// its result as the run loop sees them.
#pragma once

#include <vector>

#include "runner/core/run_observer.h"
#include "runner/history/history_store.h"

namespace runner::history {

class HistoryRecorder final : public RunObserver {
 public:
  IoError run_started(std::uint64_t test_count, std::optional<std::uint64_t> shuffle_seed) override;
  IoError test_finished(const TestCompletion& completion, const RunSummary& before) override;
  IoError run_finished(const RunSummary& summary) override;

  std::vector<AttemptRecord>& attempts() { return attempts_; }
  Duration run_time() const { return run_time_; }

 private:
  std::vector<AttemptRecord> attempts_;
  Duration run_time_{};
};

}  // namespace runner::history
