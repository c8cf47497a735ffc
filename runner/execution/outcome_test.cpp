// The judging step: what happened to a test in, its verdict out.
#include "runner/execution/outcome.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "runner/test_support.h"

namespace runner {
namespace {

using testing_support::test_named;
using Kind = TestOutcome::Kind;

// A process that ended by itself: signal and timed_out keep their defaults.
platform::RunResult exited_with(std::uint32_t status, std::string output = "") {
  platform::RunResult run;
  run.exit_code = status;
  run.stdout_bytes = std::move(output);
  return run;
}

// Sets both fields, with the exit code following the shell convention of 128 plus the signal:
// signal 11 gives 139.
platform::RunResult killed_by_signal(int signal) {
  platform::RunResult run;
  run.signal = signal;
  run.exit_code = 128 + static_cast<std::uint32_t>(signal);
  return run;
}

// An attempt whose process started and ended within its limit; leaving out the record stands for a
// child that died before writing one.
ChildAttempt ended(platform::RunResult process, std::optional<TestOutcome> recorded = std::nullopt) {
  ChildAttempt attempt;
  attempt.process = std::move(process);
  attempt.recorded_outcome = std::move(recorded);
  return attempt;
}

// Walks through the branches of judge_child_attempt. The same attempts serve plain and death
// tests, which shows that the descriptor alone can change the verdict: signal 11 is a crash for
// one and a pass for the other.
TEST(JudgingStep, AChildAttemptIsJudgedByWhatHappenedToIt) {
  TestDescriptor death_test = test_named("dies");
  death_test.death = {DeathExpectation::Kind::Crash, 0, ""};
  ChildAttempt not_started;
  not_started.start_error = "no such file";
  ChildAttempt timed_out;
  timed_out.process.timed_out = true;
  timed_out.time_limit_message = "test timed out after 2 s";
  // Exit status 0 beside a failed record: the plain row passes only if the record outweighs the
  // status.
  const ChildAttempt recorded = ended(exited_with(0, "printed\n"), TestOutcome::failed());
  const ChildAttempt signalled = ended(killed_by_signal(11));
  const ChildAttempt exited_early = ended(exited_with(3));
  struct Case {
    const char* what;
    // A reference, so the descriptors must be named locals that outlive the table.
    const TestDescriptor& test;
    ChildAttempt attempt;
    Kind kind;
    std::string message_start;
  };
  const TestDescriptor plain = test_named("plain");
  const std::vector<Case> cases = {
      {"not started", plain, not_started, Kind::FailedWithMessage,
       "test process could not be started: no such file"},
      {"at its time limit", plain, timed_out, Kind::TimedOut, "test timed out after 2 s"},
      {"its record stands", plain, recorded, Kind::Failed, ""},
      {"ended by a signal", plain, signalled, Kind::Crashed, "test process ended by signal 11"},
      {"exited without a record", plain, exited_early, Kind::Crashed,
       "test process exited with status 3 before reporting a result"},
      // A death test that crashed as it expected passes: the expectation is judged first.
      {"a death test that crashed", death_test, signalled, Kind::Ok, ""},
      {"a death test that lived", death_test, recorded, Kind::FailedWithMessage,
       "expected the test process to crash, but the test ran to its end"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The attempt is taken by value, so the constant row is copied and stays intact.
    const TestCompletion completion = judge_child_attempt(4, c.test, c.attempt);
    EXPECT_EQ(completion.index, 4u);
    EXPECT_EQ(completion.outcome.kind, c.kind);
    // Compares only the beginning; a row with an empty start accepts any message.
    EXPECT_TRUE(completion.outcome.message.starts_with(c.message_start)) << completion.outcome.message;
    // Ok is the one kind in this table that is no failure.
    EXPECT_EQ(completion.outcome.is_failure(), c.kind != Kind::Ok);
  }
}

TEST(JudgingStep, AChildsOutputIsKeptUnlessItWasForwardedAlready) {
  ChildAttempt attempt = ended(exited_with(5, "partial\n"));
  EXPECT_EQ(judge_child_attempt(0, test_named("t"), attempt).output, "partial\n");
  // The first call received a copy, so the attempt still holds "partial\n" here, and the empty
  // result comes from the flag alone.
  attempt.output_forwarded = true;
  EXPECT_EQ(judge_child_attempt(0, test_named("t"), attempt).output, "");
}

// The ignored row matters because it is neither a pass nor a failure: it must keep its kind and
// still receive the history.
TEST(JudgingStep, APassAfterRerunsIsFlakyAndAnyOtherEndingKeepsItsKind) {
  const auto history = std::make_shared<RerunHistory>(
      RerunHistory{2, {FailedAttempt{Kind::Crashed, "test process ended by signal 11", ""}}});
  const struct {
    TestOutcome last;
    Kind kind;
  } cases[] = {{TestOutcome::ok(), Kind::Flaky},
               {TestOutcome::failed(), Kind::Failed},
               {TestOutcome::crashed("again"), Kind::Crashed},
               {TestOutcome::ignored("skipped"), Kind::Ignored}};
  for (const auto& c : cases) {
    const TestOutcome outcome = judge_after_reruns(c.last, history);
    EXPECT_EQ(outcome.kind, c.kind);
    // Compares pointers, so the outcome has to share this very history object; an equal copy would
    // not do.
    EXPECT_EQ(outcome.reruns, history);
    EXPECT_EQ(outcome.message, c.last.message);
  }
  EXPECT_TRUE(judge_after_reruns(TestOutcome::ok(), history).passed());
}

// One row for each cause, with the full message compared, so a change of wording in
// judge_cut_short has to be made here too. Of these, only EndedByThisTest yields Crashed; the
// others fail with a message.
TEST(JudgingStep, TestsStillRunningWhenTheRunIsCutShortFailAndTheOneThatEndedItCrashed) {
  using Cause = RunCutShort::Cause;
  const struct {
    RunCutShort cut;
    Kind kind;
    const char* message;
  } cases[] = {
      {{Cause::OutputError, "cannot write the report: broken pipe"},
       Kind::FailedWithMessage,
       "cannot write the report: broken pipe"},
      {{Cause::Interrupted, "SIGINT"}, Kind::FailedWithMessage, "interrupted by SIGINT"},
      {{Cause::EndedByThisTest, "signal 11 (SIGSEGV)"},
       Kind::Crashed,
       "the process ended during this test: signal 11 (SIGSEGV)"},
      {{Cause::EndedElsewhere, "std::terminate, on a thread that runs no test"},
       Kind::FailedWithMessage,
       "the process ended: std::terminate, on a thread that runs no test"},
      {{Cause::TimeLimitOf, "slow"},
       Kind::FailedWithMessage,
       "not finished: the run stopped when `slow` reached its time limit"},
  };
  for (const auto& c : cases) {
    const TestOutcome outcome = judge_cut_short(c.cut);
    EXPECT_EQ(outcome.kind, c.kind);
    EXPECT_EQ(outcome.message, c.message);
    // Holds for the crashed row as well, not only for those of kind FailedWithMessage.
    EXPECT_TRUE(outcome.has_failure_message());
  }
}

TEST(JudgingStep, ABenchmarkIsMeasuredOnlyWhenItsBodySucceeded) {
  BenchMeasurement measurement;
  // A marker value: finding 7 in the outcome shows the measurement was carried over, and 0 that it
  // was dropped.
  measurement.mb_per_s = 7;
  const struct {
    TestEnding ending;
    Kind kind;
    std::string message;
  } cases[] = {{TestEnding::success(), Kind::Measured, ""},
               {TestEnding::panicked(text_payload("boom")), Kind::Failed, ""},
               // A skip is no failure, though the body did not return success.
               {TestEnding::skipped("no device"), Kind::Ignored, "no device"}};
  for (const auto& c : cases) {
    // The measurement is passed as a copy, so each row starts with the same 7.
    const TestOutcome outcome = judge_benchmark(c.ending, measurement);
    EXPECT_EQ(outcome.kind, c.kind);
    EXPECT_EQ(outcome.message, c.message);
    EXPECT_EQ(outcome.measurement.mb_per_s, c.kind == Kind::Measured ? 7u : 0u);
  }
}

TEST(JudgingStep, AWorkerThatFailsAfterAPassTurnsItIntoAFailure) {
  const auto history = std::make_shared<RerunHistory>(RerunHistory{2, {FailedAttempt{}}});
  // Both kinds that count as passed are covered. The loop variable is a copy because the function
  // changes the outcome in place.
  for (TestOutcome outcome : {TestOutcome::ok(), TestOutcome::flaky(history)}) {
    judge_worker_failure_after_completion(outcome);
    EXPECT_EQ(outcome.kind, Kind::FailedWithMessage);
    EXPECT_EQ(outcome.message, "panicked after reporting success");
  }
  // An outcome that already failed must come through unchanged, without the message about
  // reporting success.
  TestOutcome failed = TestOutcome::failed();
  judge_worker_failure_after_completion(failed);
  EXPECT_EQ(failed.kind, Kind::Failed);
}

}  // namespace
}  // namespace runner
