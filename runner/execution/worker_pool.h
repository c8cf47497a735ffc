// Pool mode (ITEST_WORKERS=pool): the plain tests of a run go to long-lived worker threads, one for
// each test thread of the run, instead of a new thread each.
//
// Nobody hands a test to a worker: a worker that is free takes the next test itself, from the
// run's order, under the decision the default mode makes (WaitingTests and Occupancy: group caps,
// slots), and stops taking tests at fail-fast, at the failure cap and at a time limit. It reports
// what happens too: the events (a test started, finished, is still running) go into one list, in
// the order they happened, and whichever thread holds the reporting turn hands them to the
// reporter one at a time, so that a worker which finds the turn taken goes on with its next test.
// The coordinator, the thread that called run_on_pool, wakes only for a deadline (a long-running
// notice, a time limit), for fail-fast and for the run's end: no event needs it.
//
// A worker whose test is still running when the run gives up on it (a time limit, fail-fast, an
// output error) is left behind: it never takes or reports another test, and its thread is let
// go (see abandon_worker). Each run starts its own workers.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "runner/core/descriptor.h"
#include "runner/core/events.h"
#include "runner/core/test_completion.h"
#include "runner/execution/completion_queue.h"
#include "runner/execution/test_scheduler.h"
#include "runner/execution/worker.h"

namespace runner {

struct PoolSettings {
  // How many workers the pool starts, and the slots of the run's occupancy.
  std::size_t threads = 1;
  GroupLimits group_limits;
  // Take no test after the first failure; none is reported after it either.
  bool fail_fast = false;
  // Take no test after this many failures; the tests running finish and are reported.
  std::optional<std::uint64_t> max_failures;
  // The time limit of a test that runs in this process; none: no limit.
  std::optional<std::chrono::milliseconds> time_limit;
  // When a test still running gets its notice; none: never.
  std::optional<std::chrono::milliseconds> notice_after;
  WorkerSettings worker;
  Launch launch = Launch::AsRecorded;
  std::size_t stack_size = 0;
};

// Is told what happens in the pool, by one thread at a time, in the order it happened.
class PoolReporter {
 public:
  virtual ~PoolReporter() = default;
  // `launched`: when its worker took the test, which may be before the event is reported.
  virtual IoError started(std::size_t index, RunClock::TimePoint launched) = 0;
  virtual IoError still_running(std::size_t index) = 0;
  // `stop`: set to end the run after this result (fail-fast); nothing is reported after it.
  virtual IoError finished(TestCompletion completion, bool& stop) = 0;
};

// A test the run gave up on while it still ran, with what it had printed (when the settings keep
// the output of a running test).
struct LeftBehindTest {
  std::size_t index = 0;
  std::string output;
};

struct PoolEnding {
  // The reporter's first error: the run stopped there.
  IoError error;
  // Fail-fast, an output error or a time limit ended the run before its tests did.
  bool stopped = false;
  // The test that reached its time limit, then every other test still running, by their place in
  // the run: reported by the caller, nothing else having been reported after the events before.
  std::optional<LeftBehindTest> timed_out;
  std::vector<LeftBehindTest> unfinished;
};

// Runs `tests` (records that outlive the call; `tests[i]` is the test at place i) on a pool of
// workers, and returns once every test has been reported, or the run stopped. `clock` is read
// under the pool's lock, and waited on by the calling thread alone.
PoolEnding run_on_pool(const PoolSettings& settings, std::span<const TestDescriptor* const> tests,
                       RunClock& clock, PoolReporter& reporter);

}  // namespace runner
