/*
 * Runs execute_run on small invented tests and compares the exact sequence of report events with
 * an expected list. A recording report stands in for the console report and turns its calls into
 * text lines, while substitute clocks let long limits pass without a real wait. Gates and a hold
 * block test bodies until the report's event hook or the scenario lets them go, which fixes the
 * order of events across threads. The parameterised scenarios run once with a thread per test and
 * once with a pool, and both must match the same list. The default thread count is checked
 * separately at the end.
 */
#include "runner/program/execute_run.h"

#include <gtest/gtest.h>

#include <array>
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
  // Keyed by test name. A finished test that never ran still gets an entry, holding no timing, so
  // at() finds it and the emptiness itself can be checked.
  std::map<std::string, std::optional<TestTiming>> timings;
  // Called from within the report call, after the event is stored. A scenario uses it to open a
  // gate at the very moment an event is reported, so whatever waits on that gate can only end
  // later.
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
    // Anything that is not a failure reads "done", ignored tests included; only the passed count
    // in the "end" line tells a pass from an ignored test.
    return add((outcome.is_failure() ? "failed " : "done ") + std::string(t.name));
  }
  IoError run_finished(const RunSummary& summary) override {
    return add("end passed=" + std::to_string(summary.passed) + " failed=" + std::to_string(summary.failed));
  }

 private:
  IoError add(std::string event) {
    events.push_back(event);
    if (on_event) on_event(event);
    // An empty error tells the run that the report was written; a non-empty one would make
    // execute_run stop early with a failed verdict.
    return {};
  }
};

// A clock that jumps to the deadline whenever the loop would have to wait
// for it, so the 60-second notice is reached without waiting a minute.
class JumpingClock final : public RunClock {
 public:
  TimePoint now() override { return now_; }
  std::optional<TestCompletion> wait(CompletionQueue& queue, std::optional<TimePoint> deadline) override {
    // With no deadline there is nothing to jump to, so this blocks until a test really completes.
    if (!deadline) return queue.pop_until(std::nullopt);
    // The 20 ms are real time, in which a test able to finish gets to do so. Only when none does
    // is the rest of the wait taken as idle and skipped.
    auto completion = queue.pop_until(std::chrono::steady_clock::now() + std::chrono::milliseconds(20));
    // The maximum keeps the clock from running backwards when the deadline already lies behind the
    // current time.
    if (!completion) now_ = std::max(now_, *deadline);
    return completion;
  }
  // The pool's workers read the time under `lock`, so it moves under it too.
  bool wait(std::unique_lock<std::mutex>& lock, std::condition_variable& woken,
            std::optional<TimePoint> deadline, const std::function<bool()>& ready) override {
    if (!deadline) {
      woken.wait(lock, ready);
      return true;
    }
    // True means the condition was met, false that the deadline came first, as with a timed wait
    // on a condition variable. The predicate is checked under the lock, so a wake-up without cause
    // does not end the wait.
    if (woken.wait_for(lock, std::chrono::milliseconds(20), ready)) return true;
    now_ = std::max(now_, *deadline);
    return false;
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
  // Returns at once when the gate is already open, so it does not matter whether open() or wait()
  // comes first. Nothing closes a gate again, which is why scenarios do not share one.
  void wait() {
    std::unique_lock lock(mutex);
    opened_cv.wait(lock, [&] { return opened; });
  }
};
// One gate per scenario and way of running its workers, in static storage: a worker abandoned by
// fail-fast may still be leaving its gate after its scenario has ended.
constexpr std::size_t kModes = 2;  // a thread per test, a pool
std::array<Gate, kModes> notice_gates;
std::array<Gate, kModes> slow_started_gates;
std::array<Gate, kModes> fail_fast_gates;
std::array<Gate, kModes> order_gates;

template <std::size_t Mode>
struct WaitsForNotice {
  static TestResult call() {
    // Announces that this body is running before blocking; the other way round, the quick test
    // would wait for this one while this one waits for a notice that comes later.
    slow_started_gates[Mode].open();
    notice_gates[Mode].wait();
    return TestResult::success();
  }
};
// Ends once the slow test runs beside it: a pool's first worker could otherwise run both.
template <std::size_t Mode>
struct WaitsForSlowToStart {
  static TestResult call() {
    slow_started_gates[Mode].wait();
    return TestResult::success();
  }
};
template <std::size_t Mode>
struct HangsUntilReleased {
  static TestResult call() {
    fail_fast_gates[Mode].wait();
    return TestResult::success();
  }
};
template <std::size_t Mode>
struct WaitsForQuickTest {
  static TestResult call() {
    order_gates[Mode].wait();
    return TestResult::success();
  }
};

TestResult passes() {
  return TestResult::success();
}
TestResult fails() {
  // The failure is raised by the panic rather than returned, so these scenarios also cover the way
  // from a panicking body to a failed outcome.
  panic("failed on purpose");
}

TestDescriptor make(std::string_view name, TestFunction body) {
  return testing_support::test_named(name, TestKind::Integration, body);
}

struct Outcome {
  RunVerdict verdict;
  std::vector<std::string> events;
};

// Every scenario runs its workers both ways, and must give the same events either way.
class BothWorkerModes : public ::testing::TestWithParam<WorkerMode> {
 protected:
  // Index into the gate arrays, and the template argument of the gated bodies: 0 for a thread per
  // test, 1 for the pool.
  std::size_t mode() const { return GetParam() == WorkerMode::Pool ? 1 : 0; }
  // The gated body of this mode's scenario.
  template <template <std::size_t> class Body>
  TestFunction gated() const {
    // A body takes no arguments and so cannot be told its mode when called. Both variants are
    // compiled, each tied to its own gate, and the mode picks one here.
    return mode() == 1 ? Body<1>::call : Body<0>::call;
  }

  Outcome run_with(const RunOptions& options, const std::vector<TestDescriptor>& tests, RunClock& clock,
                   RecordingReport& report, std::optional<TestTimeout> time_limit = std::nullopt) const {
    platform::StringStream out;
    // An empty environment, four processors and no terminal, so neither the settings of the
    // machine nor a progress line affect the run. With no report files either, no watch for a
    // dying run is set up.
    RunContext context{testing_support::environment_of({}), out, clock, 4, false};
    context.report_override = &report;
    context.recovery.timeout = std::move(time_limit);
    context.scheduling.workers = GetParam();
    RunVerdict verdict = execute_run(options, tests, context);
    // The events are copied once the run has returned, so the list also shows that nothing was
    // reported for tests left behind.
    return {verdict, report.events};
  }
};

RunOptions with_threads(std::size_t n) {
  RunOptions options;
  options.thread_count = n;
  return options;
}

TEST_P(BothWorkerModes, ALongRunningNoticeComesOnceForAStillRunningTestAndNeverForOneThatEnded) {
  RecordingReport report;
  report.on_event = [&](const std::string& event) {
    // The slow test can end only after its notice has been reported, so "done slow" cannot
    // overtake "notice slow".
    if (event == "notice slow") notice_gates[mode()].open();
  };
  JumpingClock clock;
  auto result = run_with(with_threads(2),
                         {make("quick", gated<WaitsForSlowToStart>()), make("slow", gated<WaitsForNotice>())},
                         clock, report);
  const std::vector<std::string> expected = {
      "run 2",       "start quick", "start slow",           "done quick",
      "notice slow", "done slow",   "end passed=2 failed=0"};
  EXPECT_EQ(result.events, expected);
  EXPECT_TRUE(result.verdict.success);
}

// A clock that only the test bodies move.
std::atomic<int> body_milliseconds{0};
// Deadlines are ignored and both waits last until something really happens, so time moves only by
// what the bodies add and the timings come out exact.
class BodyMovedClock final : public RunClock {
 public:
  TimePoint now() override { return TimePoint{} + std::chrono::milliseconds(body_milliseconds.load()); }
  std::optional<TestCompletion> wait(CompletionQueue& queue, std::optional<TimePoint>) override {
    return queue.pop_until(std::nullopt);
  }
  bool wait(std::unique_lock<std::mutex>& lock, std::condition_variable& woken, std::optional<TimePoint>,
            const std::function<bool()>& ready) override {
    woken.wait(lock, ready);
    return true;
  }
};
TestResult takes_5ms() {
  body_milliseconds += 5;
  return TestResult::success();
}
TestResult takes_2ms_and_fails() {
  // The time is added before the panic, which leaves the function; a failing test must be timed as
  // well.
  body_milliseconds += 2;
  panic("failed on purpose");
}

TEST_P(BothWorkerModes, OneThreadTimesEachTestThatRunsFromItsLaunchToItsResult) {
  RecordingReport report;
  BodyMovedClock clock;
  // Set afresh because the counter is shared by both modes. From 3, "a" runs until 8 and "b" from
  // 8 to 10; measured from the start of the run, that is 0 to 5 and 5 to 7. Had the ignored body
  // run, "b" would start at 10 instead of 5.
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

// The clock jumps whenever the loop waits with a deadline, so a notice scheduled on one thread
// would soon show up among these events.
TEST_P(BothWorkerModes, OneThreadAlternatesStartsAndResultsAndGivesNoNotices) {
  RecordingReport report;
  JumpingClock clock;
  auto result =
      run_with(with_threads(1), {make("a", passes), make("b", fails), make("c", passes)}, clock, report);
  const std::vector<std::string> expected = {"run 3",    "start a", "done a", "start b",
                                             "failed b", "start c", "done c", "end passed=2 failed=1"};
  EXPECT_EQ(result.events, expected);
  EXPECT_FALSE(result.verdict.success);
}

TEST_P(BothWorkerModes, FailFastOnOneThreadStopsAfterTheFirstFailure) {
  RunOptions options = with_threads(1);
  options.fail_fast = true;
  RecordingReport report;
  JumpingClock clock;
  auto result = run_with(options, {make("a", passes), make("b", fails), make("c", passes)}, clock, report);
  // The run still announces all 3 tests, since the count is given before any starts; "c" then
  // appears in no event and in neither total.
  const std::vector<std::string> expected = {"run 3",   "start a",  "done a",
                                             "start b", "failed b", "end passed=1 failed=1"};
  EXPECT_EQ(result.events, expected);
}

TEST_P(BothWorkerModes, FailFastOnThreadsStartsNothingAfterTheFirstFailureAndAbandonsTheRest) {
  RunOptions options = with_threads(2);
  options.fail_fast = true;
  RecordingReport report;
  SteadyRunClock clock;
  auto result =
      run_with(options, {make("hangs", gated<HangsUntilReleased>()), make("b", fails), make("c", passes)},
               clock, report);
  // "hangs" takes one worker and "b" fails on the other. The abandoned test has a start but no
  // result, and counts as neither passed nor failed.
  const std::vector<std::string> expected = {"run 3", "start hangs", "start b", "failed b",
                                             "end passed=0 failed=1"};
  EXPECT_EQ(result.events, expected);
  // Had the run waited for "hangs" to end, run_with would never have returned and this line would
  // not be reached.
  fail_fast_gates[mode()].open();  // opened only now: "hangs" kept running through the run
}

TEST_P(BothWorkerModes, ResultsComeInCompletionOrder) {
  RecordingReport report;
  report.on_event = [&](const std::string& event) {
    // "held" is first in the list but cannot finish until the result of "quick" has been reported,
    // so a report in starting order would never get past it.
    if (event == "done quick") order_gates[mode()].open();
  };
  SteadyRunClock clock;
  auto result = run_with(with_threads(3), {make("held", gated<WaitsForQuickTest>()), make("quick", passes)},
                         clock, report);
  const std::vector<std::string> expected = {"run 2",      "start held", "start quick",
                                             "done quick", "done held",  "end passed=2 failed=0"};
  EXPECT_EQ(result.events, expected);
}

// Holds the tests that outlive their time limit until their scenario has ended.
struct Hold {
  // One condition variable serves both directions, the release of the held tests and the news that
  // one has left, so each change wakes all waiters and each rechecks its own condition.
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
    // The flag may be reset only once the count is back to zero; earlier, a woken test could find
    // it false again and stay held.
    changed.wait(lock, [&] { return held == 0; });
    released = false;
  }
};
Hold past_limit;

TestResult runs_past_its_limit() {
  past_limit.wait();
  return TestResult::success();
}

TEST_P(BothWorkerModes, ATimeLimitEndsTheRunWithTheTestFailedAtItsLimitAfterTheNoticesDueBefore) {
  using namespace std::chrono_literals;
  struct Case {
    std::size_t threads;
    std::chrono::milliseconds limit;
    std::vector<std::string> expected;
  };
  // Notices are due after 60 seconds. A limit of 2 s comes before that, so none is given; at 90 s
  // the notice comes first and the failure later; at exactly 60 s both fall due together and the
  // notice still goes first. One thread gives no notice even at 90 s.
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
    auto result = run_with(with_threads(c.threads), tests, clock, report, TestTimeout{c.limit, "limit"});
    EXPECT_EQ(result.events, c.expected) << c.threads << " threads, limit " << c.limit.count() << " ms";
    EXPECT_FALSE(result.verdict.success);
    // Lets the timed-out test go before the next case, which uses the same hold and needs it
    // closed again.
    past_limit.release_all();
  }
}

// The body would fail if it were called, so "done a" with both totals at zero shows that it was
// skipped. A run in which nothing passed still succeeds, as nothing failed.
TEST_P(BothWorkerModes, WithTestsDisabledEveryPlainTestIsReportedIgnoredAndNothingRuns) {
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

INSTANTIATE_TEST_SUITE_P(Workers, BothWorkerModes,
                         ::testing::Values(WorkerMode::ThreadPerTest, WorkerMode::Pool),
                         [](const ::testing::TestParamInfo<WorkerMode>& info) {
                           // Becomes the last part of each test's name, so a failure shows which
                           // way of running workers it belongs to.
                           return info.param == WorkerMode::Pool ? "Pool" : "ThreadPerTest";
                         });

TEST(DefaultThreadCount, TakesTheSettingOrTheProcessorCount) {
  platform::StringStream out;
  SteadyRunClock clock;
  // No value leaves the setting out altogether, while an empty string sets it to empty text: the
  // first falls back to the processor count, the second is rejected.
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
  // Zero, empty text, a minus sign, a trailing space, letters and a number too large for the type
  // all panic rather than fall back to the 4 processors. A leading plus, as in "+3" above, is
  // accepted.
  for (const char* bad : {"0", "", "-1", "3 ", "abc", "99999999999999999999"}) {
    EXPECT_THROW(count(std::string(bad), 4), Panic) << bad;
  }
}

}  // namespace
}  // namespace runner
