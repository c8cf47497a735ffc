// The judging step: every verdict of a test is made here, from what happened to it: how its body
// ended (in this process, or in a child process, which judges its body the same way and leaves
// the verdict in its record), how its child process ended, that it was never run, or that it was
// left at its time limit.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "runner/core/attempt_runner.h"
#include "runner/core/cut_short.h"
#include "runner/core/events.h"
#include "runner/core/panic.h"
#include "runner/core/report_thresholds.h"
#include "runner/core/test_completion.h"

namespace runner {

struct TestEnding {
  bool returned_success = true;
  PanicPayload payload;                    // when the body panicked or returned a failure message
  std::optional<std::string> skip_reason;  // when the body called itest::skip

  static TestEnding success() { return {}; }
  static TestEnding panicked(PanicPayload payload) { return {false, std::move(payload), std::nullopt}; }
  static TestEnding skipped(std::string reason) { return {false, {}, std::move(reason)}; }
};

// Calls a test or benchmark body, catching a panic. A panic's report, and the
// message of a returned failure, go through the calling thread's printing path.
TestEnding call_catching(const std::function<TestResult()>& body);

TestOutcome judge_outcome(const TestDescriptor& test, const TestEnding& ending,
                          const std::optional<ReportThresholds>& report_thresholds,
                          std::optional<Duration> exec_time);

// A benchmark measured in benchmark mode, from how its body ended and what its timer measured.
TestOutcome judge_benchmark(const TestEnding& ending, BenchMeasurement measurement);

// The completion of an attempt in a child process, from what happened to the child.
TestCompletion judge_child_attempt(std::size_t index, const TestDescriptor& test, ChildAttempt attempt);

// An ignored test, or every test of a run that does not run tests: ignored for the reason its
// record gives.
TestOutcome judge_not_run(const TestDescriptor& test);

// A test in this process still running at its time limit, left behind with the message.
TestOutcome judge_left_at_time_limit(std::string message);

// A test still running when its run was cut short.
TestOutcome judge_cut_short(const RunCutShort& cut);

// A test run more than once, from its last attempt and the failures before it: a pass on a
// rerun is flaky; any other ending stands, with the history.
TestOutcome judge_after_reruns(TestOutcome last_attempt, std::shared_ptr<const RerunHistory> history);

// A test whose worker failed after it had sent the completion: a pass becomes a failure.
void judge_worker_failure_after_completion(TestOutcome& outcome);

}  // namespace runner
