// A report (the console's, fanned out to the report files) as one observer of the run.
#pragma once

#include "runner/core/run_observer.h"

namespace runner {

// Turns the events of a run into calls on a ReportFormatter and hands its errors back unchanged.
// The test index and the summary at a test's start are dropped, as the report takes neither.
class ReportObserver final : public RunObserver {
 public:
  explicit ReportObserver(ReportFormatter& report) : report_(report) {}

  IoError run_started(std::uint64_t test_count, std::optional<std::uint64_t> shuffle_seed) override {
    return report_.run_started(test_count, shuffle_seed);
  }
  IoError test_started(std::size_t, const TestDescriptor& test, const RunSummary&) override {
    return report_.test_started(test);
  }
  IoError test_still_running(const TestDescriptor& test) override { return report_.test_still_running(test); }
  IoError test_finished(const TestCompletion& completion, const RunSummary& before) override {
    // The completion is taken apart into single arguments; `before` goes on as it came.
    return report_.test_finished(completion.descriptor, completion.outcome, completion.exec_time,
                                 completion.output, before);
  }
  IoError run_finished(const RunSummary& summary) override { return report_.run_finished(summary); }

 private:
  // Not owned: the report must outlive this observer.
  ReportFormatter& report_;
};

}  // namespace runner
