// The run loop: starts the tests, waits on one deadline queue for their
// completions, long-running notices and time limits, judges what came and
// hands it on to the run's observers.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "platform/cleanup.h"
#include "runner/core/run_observer.h"
#include "runner/core/running_tests.h"
#include "runner/execution/deadline_queue.h"
#include "runner/execution/outcome.h"
#include "runner/execution/run_loop_settings.h"
#include "runner/execution/test_scheduler.h"
#include "runner/execution/worker.h"
#include "runner/execution/worker_pool.h"

namespace runner {

// The tests of a run in their order, as the records they point to; the records outlive the run.
using TestList = std::span<const TestDescriptor* const>;

// Calls every observer in order; the first output error stops the call.
template <class Call>
IoError each_observer(std::span<RunObserver* const> observers, Call call) {
  for (RunObserver* observer : observers) {
    if (IoError error = call(*observer)) return error;
  }
  return {};
}

// One run in progress: its observers, the records and the queue the workers
// send their completions to.
class RunLoop {
 public:
  RunLoop(const RunOptions& options, RunLoopSettings settings, std::span<RunObserver* const> observers,
          RunSummary& summary)
      : options_(options),
        clock_(settings.clock),
        observers_(observers),
        summary_(summary),
        group_limits_(std::move(settings.group_limits)),
        max_failures_(settings.max_failures),
        pool_(settings.pool) {
    worker_settings_.retries = settings.retries;
    worker_settings_.isolation_on_request = std::move(settings.isolation_on_request);
    worker_settings_.alternate_signal_stack = settings.alternate_signal_stack;
    // A child ends at the time limit by itself; in this process the run loop watches it.
    if (settings.isolation) {
      worker_settings_.isolation = std::move(settings.isolation);
    } else {
      time_limit_ = settings.time_limit;
      time_limit_message_ = std::move(settings.time_limit_message);
      worker_settings_.keep_live_output = time_limit_.has_value();
    }
  }

  // The plain tests, then the benchmarks unless fail-fast, the failure cap or a time limit ended
  // the run.
  IoError run(TestList plain_tests, TestList benchmarks, std::size_t threads) {
    run_start_ = clock_.now();
    launched_at_.assign(plain_tests.size() + benchmarks.size(), std::nullopt);
    bool stopped = false;
    if (IoError error = run_plain_tests(plain_tests, threads, stopped)) return error;
    if (!options_.benchmark_mode || stopped) return {};
    return run_benchmarks(benchmarks, plain_tests.size());
  }

 private:
  // Runs the plain tests; `stopped` tells whether fail-fast, the failure cap or a time limit
  // ended the run.
  IoError run_plain_tests(TestList tests, std::size_t threads, bool& stopped) {
    if (pool_) return pool_loop(tests, threads, stopped);
    return threads == 1 ? serial_loop(tests, stopped) : parallel_loop(tests, threads, stopped);
  }

  IoError run_benchmarks(TestList benchmarks, std::size_t first_index) {
    for (std::size_t i = 0; i < benchmarks.size(); ++i) {
      if (IoError error = started(first_index + i, *benchmarks[i])) return error;
      std::optional<WorkerHandle> worker = launch(first_index + i, *benchmarks[i], Launch::AsRecorded);
      TestCompletion completion = *queue_->pop_until(std::nullopt);
      join_worker(worker, completion);
      if (IoError error = finish(std::move(completion))) return error;
      if (cap_reached()) return {};
    }
    return {};
  }

  Launch plain_test_launch() const { return options_.tests_enabled ? Launch::AsRecorded : Launch::Ignored; }
  bool stops_run(const TestCompletion& completion) const {
    return options_.fail_fast && completion.outcome.is_failure();
  }
  // Whether the failure cap is reached: no test starts after it, and the summary says so.
  bool cap_reached() {
    if (!max_failures_ || summary_.failed < *max_failures_) return false;
    summary_.stopped_after_failures = *max_failures_;
    return true;
  }

  template <class Call>
  IoError each_observer(Call call) {
    return runner::each_observer(observers_, call);
  }

  IoError started(std::size_t index, const TestDescriptor& test) {
    return each_observer([&](RunObserver& observer) { return observer.test_started(index, test, summary_); });
  }

  std::optional<WorkerHandle> launch(std::size_t index, const TestDescriptor& test, Launch mode) {
    if (runs_when_launched(mode, test)) launched_at_[index] = clock_.now();
    return launch_test(options_, worker_settings_, mode, index, test, queue_);
  }

  // A test in a child process of its own is ended by its own limit there.
  bool watched_for_time_limit(const TestDescriptor& test) const {
    return time_limit_ && !wants_own_process(test);
  }

  std::optional<RunClock::TimePoint> time_limit_from_now(const TestDescriptor& test) {
    if (!watched_for_time_limit(test)) return std::nullopt;
    return clock_.now() + *time_limit_;
  }

  // A test in this process cannot be stopped: it is reported failed with what
  // it printed so far, the children it started are ended, and it is left behind.
  TestCompletion end_timed_out_test(std::size_t index, const TestDescriptor& test,
                                    std::optional<WorkerHandle> worker) {
    platform::end_children_of(child_owner_tag(index));
    std::string output;
    if (worker && worker->live_output) output = worker->live_output->copy();
    if (worker) abandon_worker(std::move(*worker));
    return timed_out_completion(index, test, std::move(output));
  }

  TestCompletion timed_out_completion(std::size_t index, const TestDescriptor& test,
                                      std::string output) const {
    std::optional<Duration> exec_time;
    if (options_.report_thresholds) exec_time = *time_limit_;
    return {index, test, judge_left_at_time_limit(time_limit_message_), exec_time, std::move(output)};
  }

  // Hands the result to every observer, then counts it.
  IoError finish(TestCompletion completion) {
    if (const auto launched = launched_at_[completion.index]) {
      completion.outcome.timing = TestTiming{*launched - run_start_, clock_.now() - *launched};
    }
    if (IoError error = each_observer(
            [&](RunObserver& observer) { return observer.test_finished(completion, summary_); })) {
      return error;
    }
    summary_.record(completion.descriptor, completion.outcome, std::move(completion.output));
    return {};
  }

  IoError serial_loop(TestList tests, bool& stopped) {
    for (std::size_t index = 0; index < tests.size(); ++index) {
      if (IoError error = started(index, *tests[index])) return error;
      const auto limit = time_limit_from_now(*tests[index]);
      std::optional<WorkerHandle> worker = launch(index, *tests[index], plain_test_launch());
      std::optional<TestCompletion> arrived = clock_.wait(*queue_, limit);
      if (!arrived) {
        stopped = true;
        return finish(end_timed_out_test(index, *tests[index], std::move(worker)));
      }
      TestCompletion completion = std::move(*arrived);
      join_worker(worker, completion);
      stopped = stops_run(completion);
      if (IoError error = finish(std::move(completion))) return error;
      stopped = stopped || cap_reached();
      if (stopped) return {};
    }
    return {};
  }

  using RunningWorkers = std::map<std::size_t, std::optional<WorkerHandle>>;

  // Start tests, wait on the deadline queue, judge what came, hand it on. A test waits while its
  // group is at its cap or its slots are not free; a later one that can run starts instead. Once
  // the failure cap is reached no test starts, and the tests running finish.
  IoError parallel_loop(TestList tests, std::size_t threads, bool& stopped) {
    RunningWorkers running;
    DeadlineQueue deadlines;
    const auto is_running = [&](std::size_t index) { return running.contains(index); };
    WaitingTests waiting(demands_of(tests));
    Occupancy occupancy(threads, group_limits_);
    bool capped = false;
    IoError error;
    while (!error && !stopped && ((!capped && !waiting.empty()) || !running.empty())) {
      while (!error && !capped) {
        const std::optional<std::size_t> index = waiting.take_startable(occupancy);
        if (!index) break;
        occupancy.take(waiting.demand(*index));
        error = start(*index, tests, running, deadlines);
      }
      if (error) break;
      std::optional<TestCompletion> completion = clock_.wait(*queue_, deadlines.next(is_running));
      std::optional<std::size_t> over_limit;
      error = judge_deadlines(tests, deadlines.take_due(clock_.now(), is_running), completion.has_value(),
                              deadlines, over_limit);
      if (error) break;
      if (over_limit) {
        stopped = true;
        const TestDescriptor& timed_out = *tests[*over_limit];
        error = finish(end_timed_out_test(*over_limit, timed_out, take_worker(running, *over_limit)));
        if (!error) error = end_unfinished_tests(tests, running, timed_out);
      } else if (completion) {
        occupancy.release(waiting.demand(completion->index));
        std::optional<WorkerHandle> worker = take_worker(running, completion->index);
        join_worker(worker, *completion);
        stopped = stops_run(*completion);
        error = finish(std::move(*completion));
        capped = capped || cap_reached();
      }
    }
    stopped = stopped || capped;
    // Tests still running after fail-fast or an output error are left behind.
    for (auto& [index, worker] : running) {
      if (worker) abandon_worker(std::move(*worker));
    }
    return error;
  }

  // The tests still running when another reached its time limit: each is reported failed as not
  // finished, with what it printed so far, its children are ended, and it is left behind.
  IoError end_unfinished_tests(TestList tests, RunningWorkers& running, const TestDescriptor& timed_out) {
    const TestOutcome outcome = judge_cut_short({RunCutShort::Cause::TimeLimitOf, timed_out.name});
    while (!running.empty()) {
      const std::size_t index = running.begin()->first;
      std::optional<WorkerHandle> worker = take_worker(running, index);
      platform::end_children_of(child_owner_tag(index));
      std::string output;
      if (worker && worker->live_output) output = worker->live_output->copy();
      if (worker) abandon_worker(std::move(*worker));
      if (IoError error = finish({index, *tests[index], outcome, std::nullopt, std::move(output)}))
        return error;
    }
    return {};
  }

  // Reports the start, launches the test and enters its notice and time limit.
  IoError start(std::size_t index, TestList tests, RunningWorkers& running, DeadlineQueue& deadlines) {
    const auto now = clock_.now();
    if (IoError error = started(index, *tests[index])) return error;
    running.emplace(index, launch(index, *tests[index], plain_test_launch()));
    deadlines.add({now + kLongRunningNotice, Deadline::Kind::Notice, index});
    if (watched_for_time_limit(*tests[index]))
      deadlines.add({now + *time_limit_, Deadline::Kind::TimeLimit, index});
    return {};
  }

  // Gives the notices that came due. A test over its time limit ends the run,
  // unless a completion arrived first: its limit is then judged again later.
  IoError judge_deadlines(TestList tests, const std::vector<Deadline>& due, bool completion_arrived,
                          DeadlineQueue& deadlines, std::optional<std::size_t>& over_limit) {
    for (const Deadline& deadline : due) {
      if (deadline.kind == Deadline::Kind::Notice) {
        const TestDescriptor& test = *tests[deadline.index];
        if (IoError error =
                each_observer([&](RunObserver& observer) { return observer.test_still_running(test); })) {
          return error;
        }
      } else if (completion_arrived || over_limit) {
        deadlines.add(deadline);
      } else {
        over_limit = deadline.index;
      }
    }
    return {};
  }

  static std::optional<WorkerHandle> take_worker(RunningWorkers& running, std::size_t index) {
    auto entry = running.find(index);
    std::optional<WorkerHandle> worker = std::move(entry->second);
    running.erase(entry);
    return worker;
  }

  // The observers as the pool's workers reach them: each event is reported by whichever thread
  // holds the pool's reporting turn, one at a time, as the loops above report it.
  class PoolEvents final : public PoolReporter {
   public:
    PoolEvents(RunLoop& loop, TestList tests) : loop_(loop), tests_(tests) {}
    IoError started(std::size_t index, RunClock::TimePoint launched) override {
      if (runs_when_launched(loop_.plain_test_launch(), *tests_[index])) loop_.launched_at_[index] = launched;
      return loop_.started(index, *tests_[index]);
    }
    IoError still_running(std::size_t index) override {
      return loop_.each_observer(
          [&](RunObserver& observer) { return observer.test_still_running(*tests_[index]); });
    }
    IoError finished(TestCompletion completion, bool& stop) override {
      stop = loop_.stops_run(completion);
      IoError error = loop_.finish(std::move(completion));
      loop_.cap_reached();
      return error;
    }

   private:
    RunLoop& loop_;
    TestList tests_;
  };

  // The plain tests on a pool of workers, one per thread: the same reports as the loops above
  // give, the scheduling made by the workers themselves. One thread gives no notices, as the
  // serial loop gives none.
  IoError pool_loop(TestList tests, std::size_t threads, bool& stopped) {
    PoolSettings settings;
    settings.threads = threads;
    settings.group_limits = group_limits_;
    settings.fail_fast = options_.fail_fast;
    settings.max_failures = max_failures_;
    settings.time_limit = time_limit_;
    if (threads > 1) settings.notice_after = kLongRunningNotice;
    settings.worker = worker_settings_;
    settings.launch = plain_test_launch();
    settings.stack_size = options_.worker_stack_size;
    PoolEvents events(*this, tests);
    PoolEnding ending = run_on_pool(settings, tests, clock_, events);
    stopped = ending.stopped;
    if (ending.error) return ending.error;
    if (ending.timed_out) {
      const TestDescriptor& timed_out = *tests[ending.timed_out->index];
      if (IoError error = finish(left_at_time_limit(*ending.timed_out, timed_out))) return error;
      return report_unfinished(tests, ending.unfinished, timed_out);
    }
    stopped = stopped || cap_reached();
    return {};
  }

  // The test over its time limit, found by the pool: reported as end_timed_out_test reports it.
  TestCompletion left_at_time_limit(LeftBehindTest& left, const TestDescriptor& test) {
    platform::end_children_of(child_owner_tag(left.index));
    return timed_out_completion(left.index, test, std::move(left.output));
  }

  // The tests the pool left running at another's time limit, as end_unfinished_tests reports them.
  IoError report_unfinished(TestList tests, std::vector<LeftBehindTest>& unfinished,
                            const TestDescriptor& timed_out) {
    const TestOutcome outcome = judge_cut_short({RunCutShort::Cause::TimeLimitOf, timed_out.name});
    for (LeftBehindTest& left : unfinished) {
      platform::end_children_of(child_owner_tag(left.index));
      if (IoError error =
              finish({left.index, *tests[left.index], outcome, std::nullopt, std::move(left.output)}))
        return error;
    }
    return {};
  }

  const RunOptions& options_;
  RunClock& clock_;
  std::span<RunObserver* const> observers_;
  RunSummary& summary_;
  std::shared_ptr<CompletionQueue> queue_ = std::make_shared<CompletionQueue>();
  // When the run started, and when each test that runs was launched, for the tests' timings.
  RunClock::TimePoint run_start_{};
  std::vector<std::optional<RunClock::TimePoint>> launched_at_;
  WorkerSettings worker_settings_ = WorkerSettings::from(options_);
  std::optional<std::chrono::milliseconds> time_limit_;
  std::string time_limit_message_;
  GroupLimits group_limits_;
  std::optional<std::uint64_t> max_failures_;
  bool pool_ = false;
};

}  // namespace runner
