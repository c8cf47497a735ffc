/*
 * Turns what happened to a test into its outcome. For a body run in this process, call_catching
 * reduces a return, a panic or a skip to a TestEnding, which judge_outcome or judge_benchmark then
 * judges. An attempt in a child process is judged from its process result and the record it left.
 * The remaining functions cover tests that never ran, were left behind or cut short, and adjust an
 * outcome after reruns or a late worker failure.
 */
#include "runner/execution/outcome.h"

#include "itest/skip.h"
#include "itest/value_text.h"
#include "runner/core/capture.h"
#include "runner/execution/death_expectation.h"

namespace runner {
namespace {

std::string location_suffix(const TestDescriptor& test) {
  // Without a source path there is no location to show; otherwise the suffix reads like " at
  // a.cpp:12:5".
  if (test.source_path.empty()) return "";
  return " at " + std::string(test.source_path) + ":" + std::to_string(test.start_line) + ":" +
         std::to_string(test.start_col);
}

// The verdict of the panic expectation alone; nothing when it is met.
std::optional<TestOutcome> expectation_failure(const TestDescriptor& test, const TestEnding& ending) {
  using Kind = PanicExpectation::Kind;
  const PanicExpectation& expected = test.panic_expectation;
  if (expected.kind == Kind::NoPanic) {
    if (ending.returned_success) return std::nullopt;
    // No message is needed here, as call_catching has already printed the panic report or the
    // returned error.
    return TestOutcome::failed();
  }
  if (ending.returned_success) {
    return TestOutcome::failed_with_message("test did not panic as expected" + location_suffix(test));
  }
  // A returned failure message meets this too, because call_catching turns it into a panicked
  // ending.
  if (expected.kind == Kind::AnyPanic) return std::nullopt;
  const std::string_view wanted = expected.expected_text;
  if (!ending.payload.is_text) {
    return TestOutcome::failed_with_message(
        "expected panic with string value,\n found non-string value: `" + ending.payload.type_name +
        "`\n     expected substring: " + itest::detail::quoted_text(wanted, '"'));
  }
  // Any substring will do: "out of range" is met by "index out of range: 7", and an empty expected
  // text by every text payload.
  if (ending.payload.text.find(wanted) != std::string::npos) return std::nullopt;
  return TestOutcome::failed_with_message(
      "panic did not contain expected string\n      panic message: " +
      itest::detail::quoted_text(ending.payload.text, '"') +
      "\n expected substring: " + itest::detail::quoted_text(wanted, '"'));
}

// How a child that left no record ended.
std::string ending_message(const platform::RunResult& run) {
  if (run.crashed()) return "test process ended by " + platform::describe_ending(run);
  return "test process exited with " + platform::describe_ending(run) + " before reporting a result";
}

}  // namespace

// No exception from the body leaves this function. The handler for Skipped has to stand before the
// catch-all, which would otherwise report a skip as a panic. The payload is taken inside the
// handler, while the exception is still current.
TestEnding call_catching(const std::function<TestResult()>& body) {
  try {
    TestResult result = body();
    if (result.passed()) return TestEnding::success();
    print_to_thread_stderr("Error: " + result.message() + "\n");
    return TestEnding::panicked(text_payload(result.message()));
  } catch (const itest::Skipped& skipped) {
    return TestEnding::skipped(skipped.reason());
  } catch (...) {
    PanicPayload payload = current_panic_payload();
    print_to_thread_stderr(panic_report(payload));
    return TestEnding::panicked(std::move(payload));
  }
}

// The order decides the verdict. A skip comes first because its ending also has returned_success
// false and would count as a panic. The time check comes last, so a slow test that failed keeps
// its failure, and it needs thresholds with ensure set as well as a measured time.
TestOutcome judge_outcome(const TestDescriptor& test, const TestEnding& ending,
                          const std::optional<ReportThresholds>& report_thresholds,
                          std::optional<Duration> exec_time) {
  if (ending.skip_reason) return TestOutcome::ignored(*ending.skip_reason);
  if (auto failure = expectation_failure(test, ending)) return std::move(*failure);
  if (report_thresholds && report_thresholds->ensure && exec_time &&
      reaches_critical(*report_thresholds, test, *exec_time)) {
    return TestOutcome::over_critical_time();
  }
  return TestOutcome::ok();
}

TestOutcome judge_benchmark(const TestEnding& ending, BenchMeasurement measurement) {
  // The panic expectation plays no part in benchmark mode; a skip does, as it does for a test.
  if (ending.skip_reason) return TestOutcome::ignored(*ending.skip_reason);
  // The failure carries no message, and whatever the timer measured is dropped.
  if (!ending.returned_success) return TestOutcome::failed();
  return TestOutcome::measured(std::move(measurement));
}

TestCompletion judge_child_attempt(std::size_t index, const TestDescriptor& test, ChildAttempt attempt) {
  platform::RunResult& process = attempt.process;
  // Copied rather than moved, because judge_death still reads stdout_bytes further down.
  std::string output = attempt.output_forwarded ? std::string() : process.stdout_bytes;
  if (attempt.start_error) {
    return {index,
            test,
            TestOutcome::failed_with_message("test process could not be started: " + *attempt.start_error),
            attempt.elapsed,
            {}};
  }
  // Checked before the death expectation, so a death test stopped at its limit is timed out and
  // never counts as having died as expected.
  if (process.timed_out) {
    return {index, test, TestOutcome::timed_out(std::move(attempt.time_limit_message)), attempt.elapsed,
            std::move(output)};
  }
  // A death test is judged by how its process ended, and may expect a text in what it printed.
  if (test.death.kind != DeathExpectation::Kind::None) {
    return {index, test,
            judge_death(test.death, process, attempt.recorded_outcome.has_value(), process.stdout_bytes),
            attempt.elapsed, std::move(output)};
  }
  // The child's own verdict and time are used, whatever its exit status; the endings without a
  // record report the elapsed time of the attempt.
  if (attempt.recorded_outcome) {
    return {index, test, std::move(*attempt.recorded_outcome), attempt.recorded_exec_time, std::move(output)};
  }
  return {index, test, TestOutcome::crashed(ending_message(process)), attempt.elapsed, std::move(output)};
}

TestOutcome judge_not_run(const TestDescriptor& test) {
  return TestOutcome::ignored(std::string(test.ignore_message.value_or("")));
}

TestOutcome judge_left_at_time_limit(std::string message) {
  return TestOutcome::timed_out(std::move(message));
}

// Each cause puts its own words around the detail: TimeLimitOf with "slow" gives "not finished:
// the run stopped when `slow` reached its time limit".
TestOutcome judge_cut_short(const RunCutShort& cut) {
  // The message in one allocation: a crash handler may be the caller.
  const auto message = [&](std::string_view before, std::string_view after = {}) -> std::string {
    std::string text;
    text.reserve(before.size() + cut.detail.size() + after.size());
    text.append(before).append(cut.detail).append(after);
    return text;
  };
  using Cause = RunCutShort::Cause;
  switch (cut.cause) {
    // An output error leaves the switch and shows its detail alone.
    case Cause::OutputError: break;
    case Cause::Interrupted: return TestOutcome::failed_with_message(message("interrupted by "));
    case Cause::EndedByThisTest: return TestOutcome::crashed(message("the process ended during this test: "));
    case Cause::EndedElsewhere: return TestOutcome::failed_with_message(message("the process ended: "));
    case Cause::TimeLimitOf:
      return TestOutcome::failed_with_message(
          message("not finished: the run stopped when `", "` reached its time limit"));
  }
  return TestOutcome::failed_with_message(message({}));
}

TestOutcome judge_after_reruns(TestOutcome last_attempt, std::shared_ptr<const RerunHistory> history) {
  // Only Ok becomes flaky; a test that was skipped on its last attempt stays ignored.
  if (last_attempt.kind == TestOutcome::Kind::Ok) return TestOutcome::flaky(std::move(history));
  last_attempt.reruns = std::move(history);
  return last_attempt;
}

void judge_worker_failure_after_completion(TestOutcome& outcome) {
  // passed() also holds for a flaky outcome, so that becomes a failure as well, while an existing
  // failure keeps its kind and message.
  if (outcome.passed()) outcome = TestOutcome::failed_with_message("panicked after reporting success");
}

}  // namespace runner
