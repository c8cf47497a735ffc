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

struct TestOutcome {
  enum class Kind : std::uint8_t { Ok, Failed, FailedWithMessage, Ignored, TimeLimitExceeded, Measured };
  Kind kind = Kind::Ok;
  std::string message;           // FailedWithMessage; Ignored: the reason a test skipped itself
  BenchMeasurement measurement;  // Measured only
  // Only for a test that was run more than once.
  std::shared_ptr<const RerunHistory> reruns;
  // FailedWithMessage: the test was ended at its time limit.
  bool timed_out = false;

  static TestOutcome ok() { return {Kind::Ok, {}, {}, {}, false}; }
  static TestOutcome failed() { return {Kind::Failed, {}, {}, {}, false}; }
  static TestOutcome failed_with_message(std::string text) {
    return {Kind::FailedWithMessage, std::move(text), {}, {}, false};
  }
  static TestOutcome ended_at_time_limit(std::string text) {
    return {Kind::FailedWithMessage, std::move(text), {}, {}, true};
  }
  static TestOutcome ignored() { return {Kind::Ignored, {}, {}, {}, false}; }
  static TestOutcome skipped(std::string reason) { return {Kind::Ignored, std::move(reason), {}, {}, false}; }
  static TestOutcome time_limit_exceeded() { return {Kind::TimeLimitExceeded, {}, {}, {}, false}; }
  static TestOutcome measured(BenchMeasurement m) { return {Kind::Measured, {}, std::move(m), {}, false}; }

  bool is_failure() const {
    return kind == Kind::Failed || kind == Kind::FailedWithMessage || kind == Kind::TimeLimitExceeded;
  }
};

// A failed attempt of a test that was run again, with what it printed.
struct FailedAttempt {
  TestOutcome::Kind kind = TestOutcome::Kind::Failed;
  std::string message;  // FailedWithMessage only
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

struct RunSummary {
  std::uint64_t total = 0;
  std::uint64_t passed = 0;
  std::uint64_t failed = 0;
  std::uint64_t ignored = 0;
  std::uint64_t filtered_out = 0;
  std::uint64_t measured = 0;
  std::optional<Duration> suite_time;
  std::vector<CapturedTest> successes;
  std::vector<CapturedTest> failures;
  std::vector<CapturedTest> time_failures;
  std::vector<CapturedTest> ignores;
  // Passing tests are shown only with --show-output; a run without it does
  // not keep them (and their output) for the whole run.
  bool keep_successes = true;

  // Counts one result and files the test under its list.
  void record(const TestDescriptor& test, const TestOutcome& outcome, std::string output);
  // The counts alone: no lists of tests, no time.
  RunSummary counts() const;
  // The run's verdict: every counted test passed (or was ignored).
  bool succeeded() const { return failed == 0; }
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
