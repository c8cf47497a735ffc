/*
 * Turns the events of a test run into attempt records held in memory, in the order the tests
 * finish. Each finished test adds one record for its final attempt, after one for each earlier
 * failure its reruns carry. Outcomes are reduced to the store's outcome names, whose views point
 * at constants and so stay valid in the records. Nothing here writes to disk; the list and the run
 * time are complete once run_finished has been called.
 */
#include "runner/history/history_recorder.h"

#include "runner/core/failure_report.h"

namespace runner::history {
namespace {

std::string_view outcome_name(TestOutcome::Kind kind) {
  switch (kind) {
    case TestOutcome::Kind::Ok:
    case TestOutcome::Kind::Flaky: return kPassed;
    case TestOutcome::Kind::Failed:
    case TestOutcome::Kind::FailedWithMessage:
    case TestOutcome::Kind::Crashed: return kFailed;
    case TestOutcome::Kind::TimedOut: return kTimedOut;
    case TestOutcome::Kind::OverCriticalTime: return kOverTime;
    case TestOutcome::Kind::Ignored: return kIgnored;
    case TestOutcome::Kind::Measured: return kMeasured;
  }
  return kFailed;
}

// The first line of what went wrong: a message the runner gave, else the panic in the output.
std::string message_line(TestOutcome::Kind kind, std::string_view message, std::string_view output) {
  // A crash or timeout without a message gets an empty line; the output is searched only for a
  // plain failure.
  if (!message.empty()) return std::string(first_line(message));
  if (kind == TestOutcome::Kind::Failed) return std::string(last_failure_report(output).message);
  return {};
}

}  // namespace

IoError HistoryRecorder::run_started(std::uint64_t test_count,
                                     std::optional<std::uint64_t> /*shuffle_seed*/) {
  attempts_.reserve(test_count);
  return {};
}

IoError HistoryRecorder::test_finished(const TestCompletion& completion, const RunSummary& /*before*/) {
  const std::string name(completion.descriptor.name);
  const TestOutcome& outcome = completion.outcome;
  std::uint32_t attempt = 1;
  if (outcome.reruns) {
    for (const FailedAttempt& failed : outcome.reruns->earlier_failures) {
      attempts_.push_back({name, attempt++, outcome_name(failed.kind), std::nullopt,
                           message_line(failed.kind, failed.message, failed.output), std::nullopt});
    }
    attempt = outcome.reruns->attempts;
  }
  std::optional<Duration> duration = completion.exec_time;
  // An ignored test never takes the run loop's timing, so without a measured time its duration
  // stays unknown.
  if (!duration && outcome.kind != TestOutcome::Kind::Ignored && outcome.timing) {
    duration = outcome.timing->duration;
  }
  AttemptRecord record{name,
                       attempt,
                       outcome_name(outcome.kind),
                       duration,
                       message_line(outcome.kind, outcome.message, completion.output),
                       std::nullopt};
  if (outcome.kind == TestOutcome::Kind::Measured) {
    record.bench = outcome.measurement.summary;
    record.bench_samples = outcome.measurement.samples;
  }
  // The final attempt must follow its earlier ones: the store reads a run's list backwards and
  // takes the later entry of a test as its result.
  attempts_.push_back(std::move(record));
  return {};
}

IoError HistoryRecorder::run_finished(const RunSummary& summary) {
  run_time_ = summary.suite_time.value_or(Duration::zero());
  return {};
}

}  // namespace runner::history
