// Run records and the report interface: what a run hands to a report format,
// listed in the order a run or a listing calls it.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "itest/bench_timer.h"
#include "runner/core/descriptor.h"

namespace runner {

using Duration = std::chrono::nanoseconds;

using itest::SampleSummary;

struct BenchMeasurement {
  SampleSummary summary;
  std::size_t mb_per_s = 0;
  std::vector<double> samples;  // nanoseconds per iteration, for reports that draw them
};

struct RerunHistory;

// When a test ran, as the run measured it: its start from the run's start, and its time from its
// start to its result.
struct TestTiming {
  Duration start{0};
  Duration duration{0};
};

// A test's verdict. Its kinds:
//   Ok                 passed at its first attempt
//   Flaky              passed after failed attempts; `reruns` holds them
//   Failed             panicked; its report is in the test's output
//   FailedWithMessage  failed as `message` says (an unmet expectation, a child that could not start)
//   Crashed            its process ended before it reported a result; `message` says how
//   TimedOut           ended at its time limit; `message` says which
//   Ignored            not run, or skipped itself; `message` is the reason, when there is one
//   OverCriticalTime   passed, but took longer than the critical time --ensure-time allows
//   Measured           a benchmark's figures
struct TestOutcome {
  enum class Kind : std::uint8_t {
    Ok,
    Failed,
    FailedWithMessage,
    Ignored,
    OverCriticalTime,
    Measured,
    TimedOut,
    Crashed,
    Flaky
  };
  Kind kind = Kind::Ok;
  std::string message;
  BenchMeasurement measurement;  // Measured only
  // Only for a test that was run more than once.
  std::shared_ptr<const RerunHistory> reruns;
  // Given by the run to every test that ran; a test that never ran has none.
  std::optional<TestTiming> timing;

  static TestOutcome ok() { return of(Kind::Ok); }
  static TestOutcome failed() { return of(Kind::Failed); }
  static TestOutcome failed_with_message(std::string text) {
    return of(Kind::FailedWithMessage, std::move(text));
  }
  static TestOutcome timed_out(std::string text) { return of(Kind::TimedOut, std::move(text)); }
  static TestOutcome crashed(std::string text) { return of(Kind::Crashed, std::move(text)); }
  static TestOutcome flaky(std::shared_ptr<const RerunHistory> history) {
    TestOutcome outcome = of(Kind::Flaky);
    outcome.reruns = std::move(history);
    return outcome;
  }
  static TestOutcome ignored(std::string reason = {}) { return of(Kind::Ignored, std::move(reason)); }
  static TestOutcome over_critical_time() { return of(Kind::OverCriticalTime); }
  static TestOutcome measured(BenchMeasurement m) {
    TestOutcome outcome = of(Kind::Measured);
    outcome.measurement = std::move(m);
    return outcome;
  }

  bool is_failure() const {
    return kind == Kind::Failed || kind == Kind::FailedWithMessage || kind == Kind::TimedOut ||
           kind == Kind::OverCriticalTime || kind == Kind::Crashed;
  }
  // The failures whose message tells what went wrong.
  bool has_failure_message() const { return has_failure_message(kind); }
  static bool has_failure_message(Kind kind) {
    return kind == Kind::FailedWithMessage || kind == Kind::TimedOut || kind == Kind::Crashed;
  }
  // Ok and Flaky: the test passed.
  bool passed() const { return kind == Kind::Ok || kind == Kind::Flaky; }

 private:
  static TestOutcome of(Kind kind, std::string message = {}) {
    TestOutcome outcome;
    outcome.kind = kind;
    outcome.message = std::move(message);
    return outcome;
  }
};

// A failed attempt of a test that was run again, with what it printed.
struct FailedAttempt {
  TestOutcome::Kind kind = TestOutcome::Kind::Failed;
  std::string message;  // the kinds with a failure message only
  std::string output;
};

// How often a test ran, and the failures before its reported attempt.
struct RerunHistory {
  std::uint32_t attempts = 1;
  std::vector<FailedAttempt> earlier_failures;
};

// A test together with the bytes it printed, as the closing sections show it.
struct CapturedTest {
  TestDescriptor descriptor;
  std::string output;
};

// An ignored test with the reason it was ignored for ("" for none).
struct IgnoredTest {
  TestDescriptor descriptor;
  std::string reason;
};

struct RunSummary {
  std::uint64_t total = 0;
  std::uint64_t passed = 0;
  std::uint64_t failed = 0;
  std::uint64_t ignored = 0;
  std::uint64_t filtered_out = 0;
  std::uint64_t measured = 0;
  std::optional<Duration> suite_time;
  // Set when the run stopped starting tests at this many failures (the failure cap).
  std::optional<std::uint64_t> stopped_after_failures;
  std::vector<CapturedTest> successes;
  std::vector<CapturedTest> failures;
  std::vector<CapturedTest> time_failures;
  std::vector<IgnoredTest> ignores;
  // Passing tests are shown only with --show-output; a run without it does
  // not keep them (and their output) for the whole run.
  bool keep_successes = true;
  // The run ended before its tests did (interrupted, or its process died): it failed even when
  // none of the tests counted so far did.
  bool ended_early = false;

  // Counts one result and files the test under its list.
  void record(const TestDescriptor& test, const TestOutcome& outcome, std::string output);
  // The counts alone: no lists of tests, no time.
  RunSummary counts() const;
  // The run's verdict: it ran to its end and every counted test passed (or was ignored).
  bool succeeded() const { return failed == 0 && !ended_early; }
  // The tests counted in `total` that never reported a result.
  std::uint64_t not_run() const { return total - passed - failed - ignored - measured; }
};

struct ListingSummary {
  std::uint64_t tests = 0;
  std::uint64_t benchmarks = 0;
  std::uint64_t ignored = 0;
};

// Every operation returns the first output error it met, or nothing.
using IoError = std::error_code;

struct RunVerdict {
  IoError error;
  bool success = false;
  // With an error: what could not be written ("the report to standard output"), or "".
  std::string failed_output = {};
};

class ReportFormatter {
 public:
  virtual ~ReportFormatter() = default;

  virtual IoError listing_started() = 0;
  virtual IoError test_listed(const TestDescriptor& test, std::string_view kind) = 0;
  virtual IoError listing_finished(const ListingSummary& summary) = 0;

  virtual IoError run_started(std::uint64_t test_count, std::optional<std::uint64_t> shuffle_seed) = 0;
  virtual IoError test_started(const TestDescriptor& test) = 0;
  virtual IoError test_still_running(const TestDescriptor& test) = 0;
  virtual IoError test_finished(const TestDescriptor& test, const TestOutcome& outcome,
                                std::optional<Duration> exec_time, std::string_view captured,
                                const RunSummary& before) = 0;
  // Reports the end of the run; the verdict is the summary's, not the report's.
  virtual IoError run_finished(const RunSummary& summary) = 0;
};

}  // namespace runner
