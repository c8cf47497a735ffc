#include "runner/program/execute_run.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "runner/core/panic.h"
#include "runner/test_support.h"

namespace runner {
namespace {

// Records the report calls of a run as one line each.
class RecordingReport final : public ReportFormatter {
 public:
  std::vector<std::string> events;
  std::map<std::string, std::optional<TestTiming>> timings;
  std::function<void(const std::string&)> on_event;

  IoError listing_started() override { return {}; }
  IoError test_listed(const TestDescriptor&, std::string_view) override { return {}; }
  IoError listing_finished(const ListingSummary&) override { return {}; }
  IoError run_started(std::uint64_t count, std::optional<std::uint64_t>) override {
    return add("run " + std::to_string(count));
  }
  IoError test_started(const TestDescriptor& t) override { return add("start " + std::string(t.name)); }
  IoError test_still_running(const TestDescriptor& t) override {
    return add("notice " + std::string(t.name));
  }
  IoError test_finished(const TestDescriptor& t, const TestOutcome& outcome, std::optional<Duration>,
                        std::string_view, const RunSummary&) override {
    timings[std::string(t.name)] = outcome.timing;
    return add((outcome.is_failure() ? "failed " : "done ") + std::string(t.name));
  }
  IoError run_finished(const RunSummary& summary) override {
    return add("end passed=" + std::to_string(summary.passed) + " failed=" + std::to_string(summary.failed));
  }

 private:
  IoError add(std::string event) {
    events.push_back(event);
    if (on_event) on_event(event);
    return {};
  }
};

// A clock that jumps to the deadline whenever the loop would have to wait
// for it, so the 60-second notice is reached without waiting a minute.
class JumpingClock final : public RunClock {
 public:
  TimePoint now() override { return now_; }
  std::optional<TestCompletion> wait(CompletionQueue& queue, std::optional<TimePoint> deadline) override {
    if (!deadline) return queue.pop_until(std::nullopt);
    auto completion = queue.pop_until(std::chrono::steady_clock::now() + std::chrono::milliseconds(20));
    if (!completion) now_ = std::max(now_, *deadline);
    return completion;
  }

 private:
  TimePoint now_{};
};

// A gate the tests wait at until the test body of the scenario opens it.
struct Gate {
  std::mutex mutex;
  std::condition_variable opened_cv;
  bool opened = false;
  void open() {
    std::lock_guard lock(mutex);
    opened = true;
    opened_cv.notify_all();
  }
  void wait() {
    std::unique_lock lock(mutex);
    opened_cv.wait(lock, [&] { return opened; });
  }
};
// One gate per scenario, in static storage: a worker abandoned by fail-fast
// may still be leaving its gate after its scenario has ended.
Gate notice_gate;
Gate fail_fast_gate;
Gate order_gate;

TestResult waits_for_notice() {
  notice_gate.wait();
  return TestResult::success();
}
TestResult hangs_until_released() {
  fail_fast_gate.wait();
  return TestResult::success();
}
TestResult waits_for_quick_test() {
  order_gate.wait();
  return TestResult::success();
}
TestResult passes() {
  return TestResult::success();
}
TestResult fails() {
  panic("failed on purpose");
}

TestDescriptor make(std::string_view name, TestFunction body) {
  return testing_support::test_named(name, TestKind::Integration, body);
}

struct Outcome {
  RunVerdict verdict;
  std::vector<std::string> events;
};

Outcome run_with(const RunOptions& options, const std::vector<TestDescriptor>& tests, RunClock& clock,
                 RecordingReport& report, std::map<std::string, std::string> env = {},
                 std::optional<TestTimeout> time_limit = std::nullopt) {
  platform::StringStream out;
  RunContext context{testing_support::environment_of(env), out, clock, 4, false};
  context.report_override = &report;
  context.recovery.timeout = std::move(time_limit);
  RunVerdict verdict = execute_run(options, tests, context);
  return {verdict, report.events};
}

RunOptions with_threads(std::size_t n) {
  RunOptions options;
  options.thread_count = n;
  return options;
}

TEST(LongRunningNotice, ComesOnceForAStillRunningTestAndNeverForOneThatEnded) {
  RecordingReport report;
  report.on_event = [&](const std::string& event) {
    if (event == "notice slow") notice_gate.open();
  };
  JumpingClock clock;
  auto result =
      run_with(with_threads(2), {make("quick", passes), make("slow", waits_for_notice)}, clock, report);
  const std::vector<std::string> expected = {
      "run 2",       "start quick", "start slow",           "done quick",
      "notice slow", "done slow",   "end passed=2 failed=0"};
  EXPECT_EQ(result.events, expected);
  EXPECT_TRUE(result.verdict.success);
}

// A clock that only the test bodies move.
std::atomic<int> body_milliseconds{0};
class BodyMovedClock final : public RunClock {
 public:
  TimePoint now() override { return TimePoint{} + std::chrono::milliseconds(body_milliseconds.load()); }
  std::optional<TestCompletion> wait(CompletionQueue& queue, std::optional<TimePoint>) override {
    return queue.pop_until(std::nullopt);
  }
};
TestResult takes_5ms() {
  body_milliseconds += 5;
  return TestResult::success();
}
TestResult takes_2ms_and_fails() {
  body_milliseconds += 2;
  panic("failed on purpose");
}

TEST(SerialLoop, TimesEachTestThatRunsFromItsLaunchToItsResult) {
  RecordingReport report;
  BodyMovedClock clock;
  body_milliseconds = 3;  // the run starts later than the clock's origin
  TestDescriptor ignored = make("ignored", takes_5ms);
  ignored.ignore = true;
  (void)run_with(with_threads(1), {make("a", takes_5ms), ignored, make("b", takes_2ms_and_fails)}, clock,
                 report);
  using std::chrono::milliseconds;
  ASSERT_TRUE(report.timings.at("a"));
  EXPECT_EQ(report.timings.at("a")->start, milliseconds(0));
  EXPECT_EQ(report.timings.at("a")->duration, milliseconds(5));
  EXPECT_FALSE(report.timings.at("ignored")) << "a test that never ran has no timing";
  ASSERT_TRUE(report.timings.at("b"));
  EXPECT_EQ(report.timings.at("b")->start, milliseconds(5));
  EXPECT_EQ(report.timings.at("b")->duration, milliseconds(2));
}

TEST(SerialLoop, StartAndFinishAlternateAndNeverGiveNotices) {
  RecordingReport report;
  JumpingClock clock;
  auto result =
      run_with(with_threads(1), {make("a", passes), make("b", fails), make("c", passes)}, clock, report);
  const std::vector<std::string> expected = {"run 3",    "start a", "done a", "start b",
                                             "failed b", "start c", "done c", "end passed=2 failed=1"};
  EXPECT_EQ(result.events, expected);
  EXPECT_FALSE(result.verdict.success);
}

TEST(FailFast, SerialStopsAfterTheFirstFailure) {
  RunOptions options = with_threads(1);
  options.fail_fast = true;
  RecordingReport report;
  JumpingClock clock;
  auto result = run_with(options, {make("a", passes), make("b", fails), make("c", passes)}, clock, report);
  const std::vector<std::string> expected = {"run 3",   "start a",  "done a",
                                             "start b", "failed b", "end passed=1 failed=1"};
  EXPECT_EQ(result.events, expected);
}

TEST(FailFast, ParallelStartsNothingAfterTheFirstFailureAndAbandonsTheRest) {
  RunOptions options = with_threads(2);
  options.fail_fast = true;
  RecordingReport report;
  SteadyRunClock clock;
  auto result = run_with(options, {make("hangs", hangs_until_released), make("b", fails), make("c", passes)},
                         clock, report);
  const std::vector<std::string> expected = {"run 3", "start hangs", "start b", "failed b",
                                             "end passed=0 failed=1"};
  EXPECT_EQ(result.events, expected);
  fail_fast_gate.open();  // opened only now: "hangs" kept running through the run
}

TEST(ParallelLoop, ReportsResultsInCompletionOrder) {
  RecordingReport report;
  report.on_event = [&](const std::string& event) {
    if (event == "done quick") order_gate.open();
  };
  SteadyRunClock clock;
  auto result =
      run_with(with_threads(3), {make("held", waits_for_quick_test), make("quick", passes)}, clock, report);
  const std::vector<std::string> expected = {"run 2",      "start held", "start quick",
                                             "done quick", "done held",  "end passed=2 failed=0"};
  EXPECT_EQ(result.events, expected);
}

// Holds the tests that outlive their time limit until their scenario has ended.
struct Hold {
  std::mutex mutex;
  std::condition_variable changed;
  bool released = false;
  int held = 0;
  void wait() {
    std::unique_lock lock(mutex);
    ++held;
    changed.wait(lock, [&] { return released; });
    --held;
    changed.notify_all();
  }
  // Lets every held test go, waits until they have left, and holds again.
  void release_all() {
    std::unique_lock lock(mutex);
    released = true;
    changed.notify_all();
    changed.wait(lock, [&] { return held == 0; });
    released = false;
  }
};
Hold past_limit;

TestResult runs_past_its_limit() {
  past_limit.wait();
  return TestResult::success();
}

TEST(TimeLimit, EndsTheRunWithTheTestFailedAtItsLimitAfterTheNoticesDueBefore) {
  using namespace std::chrono_literals;
  struct Case {
    std::size_t threads;
    std::chrono::milliseconds limit;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {1, 2s, {"run 2", "start hangs", "failed hangs", "end passed=0 failed=1"}},
      {1, 90s, {"run 2", "start hangs", "failed hangs", "end passed=0 failed=1"}},
      {2, 2s, {"run 1", "start hangs", "failed hangs", "end passed=0 failed=1"}},
      {2, 90s, {"run 1", "start hangs", "notice hangs", "failed hangs", "end passed=0 failed=1"}},
      {2, 60s, {"run 1", "start hangs", "notice hangs", "failed hangs", "end passed=0 failed=1"}},
  };
  for (const Case& c : cases) {
    RecordingReport report;
    JumpingClock clock;
    // One thread: the test after the one over its limit never starts. More
    // threads: a single test, since a second one would race the clock's jumps.
    std::vector<TestDescriptor> tests = {make("hangs", runs_past_its_limit)};
    if (c.threads == 1) tests.push_back(make("never_started", passes));
    auto result = run_with(with_threads(c.threads), tests, clock, report, {}, TestTimeout{c.limit, "limit"});
    EXPECT_EQ(result.events, c.expected) << c.threads << " threads, limit " << c.limit.count() << " ms";
    EXPECT_FALSE(result.verdict.success);
    past_limit.release_all();
  }
}

TEST(TestsDisabled, EveryPlainTestIsReportedIgnoredAndNothingRuns) {
  RunOptions options = with_threads(1);
  options.tests_enabled = false;
  options.benchmark_mode = true;
  RecordingReport report;
  JumpingClock clock;
  auto result = run_with(options, {make("a", fails)}, clock, report);
  const std::vector<std::string> expected = {"run 1", "start a", "done a", "end passed=0 failed=0"};
  EXPECT_EQ(result.events, expected);
  EXPECT_TRUE(result.verdict.success);
}

TEST(DefaultThreadCount, TakesTheSettingOrTheProcessorCount) {
  platform::StringStream out;
  SteadyRunClock clock;
  const auto count = [&](std::optional<std::string> value, unsigned processors) {
    const Environment env =
        value ? testing_support::environment_of({{std::string(setting::kTestThreads), *value}})
              : Environment();
    RunContext context{env, out, clock, processors, false};
    return default_thread_count(context);
  };
  EXPECT_EQ(count(std::nullopt, 4), 4u);
  EXPECT_EQ(count(std::nullopt, 0), 1u);
  EXPECT_EQ(count("+3", 4), 3u);
  for (const char* bad : {"0", "", "-1", "3 ", "abc", "99999999999999999999"}) {
    EXPECT_THROW(count(std::string(bad), 4), Panic) << bad;
  }
}

}  // namespace
}  // namespace runner
