#include "runner/execution/worker_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/threads.h"
#include "runner/core/capture.h"
#include "runner/core/panic.h"
#include "runner/core/running_tests.h"
#include "runner/test_support.h"

namespace runner {
namespace {

using namespace std::chrono_literals;

// Records the pool's events as lines ("start a", "done a", "failed a", "notice a") and whether
// two threads ever reported at once.
class Recorder final : public PoolReporter {
 public:
  explicit Recorder(std::span<const TestDescriptor* const> tests) : tests_(tests) {}

  IoError started(std::size_t index, RunClock::TimePoint) override { return add("start ", index); }
  IoError still_running(std::size_t index) override { return add("notice ", index); }
  IoError finished(TestCompletion completion, bool& stop) override {
    stop = stop_at_failure && completion.outcome.is_failure();
    return add(completion.outcome.is_failure() ? "failed " : "done ", completion.index);
  }

  std::vector<std::string> lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  bool overlapped() const { return overlapped_; }

  bool stop_at_failure = false;
  // The event whose report fails with an output error; "" for none.
  std::string fail_on;

 private:
  IoError add(const std::string& what, std::size_t index) {
    if (inside_.exchange(true)) overlapped_ = true;
    std::this_thread::yield();  // widens the window in which a second reporter would be caught
    const std::string line = what + std::string(tests_[index]->name);
    {
      std::lock_guard lock(mutex_);
      lines_.push_back(line);
    }
    inside_ = false;
    if (line == fail_on) return std::make_error_code(std::errc::broken_pipe);
    return {};
  }

  std::span<const TestDescriptor* const> tests_;
  std::mutex mutex_;
  std::vector<std::string> lines_;
  std::atomic<bool> inside_{false};
  std::atomic<bool> overlapped_{false};
};

// The records of a run and the pointers the pool takes; the names must outlive both.
struct Tests {
  std::vector<std::string> names;
  std::vector<TestDescriptor> records;
  std::vector<const TestDescriptor*> list;

  void add(const std::string& name, TestFunction body, std::string_view group = {}) {
    names.push_back(name);
    TestDescriptor test = testing_support::test_named("", TestKind::Unit, body);
    test.group = group;
    records.push_back(test);
  }
  // Call once every test is added: names and records no longer move.
  std::span<const TestDescriptor* const> span() {
    for (std::size_t i = 0; i < records.size(); ++i) {
      records[i].name = names[i];
      list.push_back(&records[i]);
    }
    return list;
  }
};

PoolSettings on_threads(std::size_t threads) {
  PoolSettings settings;
  settings.threads = threads;
  return settings;
}

// A gate that tests wait at until the scenario opens it, and that tells when a test waits there.
struct Gate {
  std::mutex mutex;
  std::condition_variable changed;
  bool open = false;
  int waiting = 0;
  void wait() {
    std::unique_lock lock(mutex);
    ++waiting;
    changed.notify_all();
    changed.wait(lock, [&] { return open; });
    --waiting;
    changed.notify_all();
  }
  void wait_for_waiters(int count) {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return waiting >= count; });
  }
  // Lets the waiting tests go and waits until they have left.
  void open_and_drain() {
    std::unique_lock lock(mutex);
    open = true;
    changed.notify_all();
    changed.wait(lock, [&] { return waiting == 0; });
  }
};

// What each test body saw of its thread.
struct Seen {
  std::string runner_name;  // as panic reports name the thread
  std::string system_name;  // as the system names it
  std::thread::id thread;
};
std::mutex seen_mutex;
std::map<std::string, Seen> seen;

TestResult notes_its_thread() {
  const std::string test(current_running_test()->test->name);
  std::lock_guard lock(seen_mutex);
  seen[test] = {std::string(current_thread_name()), platform::current_thread_name(),
                std::this_thread::get_id()};
  return TestResult::success();
}

TEST(WorkerPool, EveryTestRunsOnceOnOneOfTheWorkersWhichCarriesItsNameAndIsReportedInOrder) {
  Tests tests;
  for (int i = 0; i < 300; ++i)
    tests.add("case_" + std::to_string(i) + "_with_a_long_name", notes_its_thread);
  const auto list = tests.span();
  Recorder recorder(list);
  SteadyRunClock clock;
  const PoolEnding ending = run_on_pool(on_threads(4), list, clock, recorder);
  EXPECT_FALSE(ending.error);
  EXPECT_FALSE(ending.stopped);
  EXPECT_FALSE(recorder.overlapped());

  std::map<std::string, std::vector<std::string>> by_test;
  for (const std::string& line : recorder.lines()) {
    const auto space = line.find(' ');
    by_test[line.substr(space + 1)].push_back(line.substr(0, space));
  }
  std::set<std::thread::id> threads;
  std::lock_guard lock(seen_mutex);
  for (const std::string& name : tests.names) {
    EXPECT_EQ(by_test[name], (std::vector<std::string>{"start", "done"})) << name;
    const Seen& saw = seen[name];
    EXPECT_EQ(saw.runner_name, name);
#ifndef _WIN32
    EXPECT_EQ(saw.system_name, name.substr(0, 15));
#endif
    threads.insert(saw.thread);
  }
  EXPECT_LE(threads.size(), 4u);
  EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
}

// The most tests of the `db` group seen running at once.
std::atomic<int> db_running{0};
std::atomic<int> db_most{0};
TestResult runs_in_db() {
  const int now = ++db_running;
  int most = db_most;
  while (now > most && !db_most.compare_exchange_weak(most, now)) {
  }
  std::this_thread::sleep_for(1ms);
  --db_running;
  return TestResult::success();
}
TestResult sleeps_a_little() {
  std::this_thread::sleep_for(1ms);
  return TestResult::success();
}

TEST(WorkerPool, AGroupCapIsKeptAndTheOtherTestsTakeTheFreeWorkers) {
  Tests tests;
  for (int i = 0; i < 12; ++i) {
    tests.add("db_" + std::to_string(i), runs_in_db, "db");
    tests.add("free_" + std::to_string(i), sleeps_a_little);
  }
  const auto list = tests.span();
  Recorder recorder(list);
  SteadyRunClock clock;
  PoolSettings settings = on_threads(4);
  settings.group_limits = {{"db", 1}};
  const PoolEnding ending = run_on_pool(settings, list, clock, recorder);
  EXPECT_FALSE(ending.stopped);
  EXPECT_EQ(db_most, 1);
  EXPECT_EQ(recorder.lines().size(), 2 * list.size());
}

TestResult fails() {
  panic("fails on purpose");
}

TEST(WorkerPool, AtTheFailureCapNoTestStartsAndTheRunningOnesAreReported) {
  Tests tests;
  tests.add("a", testing_support::passing_test);
  tests.add("b", fails);
  tests.add("c", testing_support::passing_test);
  tests.add("d", fails);
  tests.add("e", testing_support::passing_test);
  const auto list = tests.span();
  Recorder recorder(list);
  SteadyRunClock clock;
  PoolSettings settings = on_threads(1);
  settings.max_failures = 2;
  const PoolEnding ending = run_on_pool(settings, list, clock, recorder);
  EXPECT_FALSE(ending.stopped);
  const std::vector<std::string> expected = {"start a", "done a", "start b", "failed b",
                                             "start c", "done c", "start d", "failed d"};
  EXPECT_EQ(recorder.lines(), expected);
}

Gate fail_fast_gate;
std::atomic<int> ran_after_fail_fast{0};
TestResult holds_until_released() {
  fail_fast_gate.wait();
  return TestResult::success();
}
TestResult counts_a_run() {
  ++ran_after_fail_fast;
  return TestResult::success();
}
// Fails only once `held` waits at its gate: a failure reported before `held`'s worker began its
// test would stop the run before that test ran, and the test would never reach the gate.
TestResult fails_once_held_waits() {
  fail_fast_gate.wait_for_waiters(1);
  panic("fails on purpose");
}

TEST(WorkerPool, FailFastReportsNothingAfterTheFailureAndTheWorkerLeftBehindTakesNothingMore) {
  Tests tests;
  tests.add("held", holds_until_released);
  tests.add("fails", fails_once_held_waits);
  for (int i = 0; i < 5; ++i) tests.add("after_" + std::to_string(i), counts_a_run);
  const auto list = tests.span();
  Recorder recorder(list);
  recorder.stop_at_failure = true;
  SteadyRunClock clock;
  PoolSettings settings = on_threads(2);
  settings.fail_fast = true;
  const PoolEnding ending = run_on_pool(settings, list, clock, recorder);
  EXPECT_TRUE(ending.stopped);
  const std::vector<std::string> expected = {"start held", "start fails", "failed fails"};
  EXPECT_EQ(recorder.lines(), expected);
  EXPECT_EQ(ran_after_fail_fast, 0);
  // Released now, the worker left behind ends without another test or report.
  fail_fast_gate.open_and_drain();
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(ran_after_fail_fast, 0);
  EXPECT_EQ(recorder.lines(), expected);
}

// A clock that stands still until the scenario lets it jump to the deadline the coordinator
// waits for; the workers read it under the pool's lock, under which it moves.
class HeldClock final : public RunClock {
 public:
  std::atomic<bool> may_jump{false};
  TimePoint now() override { return now_; }
  std::optional<TestCompletion> wait(CompletionQueue& queue, std::optional<TimePoint>) override {
    return queue.pop_until(std::nullopt);
  }
  bool wait(std::unique_lock<std::mutex>& lock, std::condition_variable& woken,
            std::optional<TimePoint> deadline, const std::function<bool()>& ready) override {
    while (!woken.wait_for(lock, 5ms, ready)) {
      if (deadline && may_jump) {
        now_ = std::max(now_, *deadline);
        return false;
      }
    }
    return true;
  }

 private:
  TimePoint now_{};
};

Gate limit_gate;
std::atomic<int> ran_after_limit{0};
TestResult prints_then_hangs() {
  print_to_thread_stderr("partial output\n");
  limit_gate.wait();
  return TestResult::success();
}
TestResult counts_a_run_after_the_limit() {
  ++ran_after_limit;
  return TestResult::success();
}

TEST(WorkerPool, ATimeLimitGivesUpOnTheRunningTestsAndTheirWorkersTakeNothingMore) {
  Tests tests;
  tests.add("over", prints_then_hangs);
  tests.add("beside", prints_then_hangs);
  for (int i = 0; i < 5; ++i) tests.add("later_" + std::to_string(i), counts_a_run_after_the_limit);
  const auto list = tests.span();
  Recorder recorder(list);
  HeldClock clock;
  PoolSettings settings = on_threads(2);
  settings.time_limit = 50ms;
  settings.worker.keep_live_output = true;
  std::thread release([&] {
    limit_gate.wait_for_waiters(2);
    clock.may_jump = true;
  });
  PoolEnding ending = run_on_pool(settings, list, clock, recorder);
  release.join();
  EXPECT_TRUE(ending.stopped);
  // Both started at the same moment: the first in the run's order is the one over its limit.
  ASSERT_TRUE(ending.timed_out);
  EXPECT_EQ(ending.timed_out->index, 0u);
  EXPECT_EQ(ending.timed_out->output, "partial output\n");
  ASSERT_EQ(ending.unfinished.size(), 1u);
  EXPECT_EQ(ending.unfinished[0].index, 1u);
  EXPECT_EQ(ending.unfinished[0].output, "partial output\n");
  const std::vector<std::string> expected = {"start over", "start beside"};
  const std::vector<std::string> lines = recorder.lines();
  EXPECT_TRUE(std::is_permutation(lines.begin(), lines.end(), expected.begin(), expected.end()));
  limit_gate.open_and_drain();
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(ran_after_limit, 0);
  EXPECT_EQ(recorder.lines().size(), 2u);
}

std::atomic<int> ran_after_error{0};
TestResult counts_a_run_after_the_error() {
  ++ran_after_error;
  return TestResult::success();
}

TEST(WorkerPool, AnOutputErrorStopsTheRunAtOnceAndTheTestTakenMeanwhileNeverStarts) {
  Tests tests;
  for (const char* name : {"a", "b"}) tests.add(name, testing_support::passing_test);
  for (const char* name : {"c", "d"}) tests.add(name, counts_a_run_after_the_error);
  const auto list = tests.span();
  Recorder recorder(list);
  recorder.fail_on = "done b";
  SteadyRunClock clock;
  const PoolEnding ending = run_on_pool(on_threads(1), list, clock, recorder);
  EXPECT_TRUE(ending.error);
  EXPECT_TRUE(ending.stopped);
  const std::vector<std::string> expected = {"start a", "done a", "start b", "done b"};
  EXPECT_EQ(recorder.lines(), expected);
  EXPECT_EQ(ran_after_error, 0);
}

}  // namespace
}  // namespace runner
