/*
 * Tallies a run's results. Each recorded verdict raises exactly one of the passed, failed, ignored
 * and measured counters, which not_run() subtracts from the total; the total itself is not touched
 * here.
 */
#include "runner/core/events.h"

namespace runner {

void RunSummary::record(const TestDescriptor& test, const TestOutcome& outcome, std::string output) {
  switch (outcome.kind) {
    case TestOutcome::Kind::Ok:
    case TestOutcome::Kind::Flaky:
      ++passed;
      if (keep_successes) successes.push_back({test, std::move(output)});
      break;
    case TestOutcome::Kind::Failed:
      ++failed;
      failures.push_back({test, std::move(output)});
      break;
    case TestOutcome::Kind::FailedWithMessage:
    case TestOutcome::Kind::Crashed:
    case TestOutcome::Kind::TimedOut:
      ++failed;
      // The note follows the captured bytes directly, without line breaks.
      failures.push_back({test, std::move(output) + "note: " + outcome.message});
      break;
    case TestOutcome::Kind::Ignored:
      ++ignored;
      ignores.push_back({test, outcome.message});
      break;
    case TestOutcome::Kind::OverCriticalTime:
      ++failed;
      // Counted as failed but listed apart, so `failed` is the sum of both failure lists, not the
      // length of `failures`.
      time_failures.push_back({test, std::move(output)});
      break;
    case TestOutcome::Kind::Measured:
      // Benchmark figures are reported as they arrive; nothing is kept.
      ++measured;
      break;
  }
}

// Copied field by field: a counter added to the struct stays 0 here until it is copied too.
// ended_early goes along because succeeded() depends on it.
RunSummary RunSummary::counts() const {
  RunSummary counts;
  counts.total = total;
  counts.passed = passed;
  counts.failed = failed;
  counts.ignored = ignored;
  counts.filtered_out = filtered_out;
  counts.measured = measured;
  counts.ended_early = ended_early;
  return counts;
}

}  // namespace runner
