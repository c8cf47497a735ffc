/*
 * Carries a test run from its plan to the final verdict. execute_run sets up the report, the log
 * and the process isolation, then hands the planned tests to a Run, which launches workers and
 * receives their completions through one queue. Results are reported, logged and counted on the
 * thread that runs the loop, so the summary needs no lock there. An output error ends the run at
 * once, whereas fail-fast or a time limit stops it but still lets the report finish.
 */
#include "runner/execution/execution.h"

#include <algorithm>
#include <deque>
#include <map>
#include <memory>

#include "platform/cleanup.h"
#include "runner/command_line/numeric_settings.h"
#include "runner/execution/dying_run.h"
#include "runner/execution/isolation_parent.h"
#include "runner/execution/worker.h"
#include "runner/reports/formatters/factory.h"
#include "runner/reports/formatters/use_color.h"
#include "runner/reports/log_file.h"
#include "runner/reports/log_lines.h"
#include "runner/reports/report_fan_out.h"
#include "runner/selection/selection.h"

namespace runner {
namespace {

// Kept for as long as the reports may show it.
std::string_view kept_skip_reason(std::string reason) {
  // The returned views point into this container, so nothing may be removed from it. A vector
  // would move short strings when it grows and leave earlier views dangling.
  static std::deque<std::string> reasons;  // grows without moving its elements
  return reasons.emplace_back(std::move(reason));
}

IoError to_io_error(const platform::OsError& error) {
  return {error.code, std::system_category()};
}

// The setting is read only when the command line gave no count.
std::size_t thread_count(const RunOptions& options, const RunContext& context) {
  return options.thread_count ? *options.thread_count : default_thread_count(context);
}

// Gives 0 when the list holds no benchmark.
std::size_t benchmark_name_width(std::span<const TestDescriptor> tests) {
  std::size_t width = 0;
  for (const auto& test : tests) {
    if (test.run.kind == RunFunction::Kind::Benchmark) width = std::max(width, test.name.size());
  }
  return width;
}

// One run in progress: the report, the records and the queue the workers
// send their completions to.
class Run {
 public:
  Run(const RunOptions& options, RunContext& context, ReportFormatter& report, RunSummary& summary,
      std::shared_ptr<const IsolatedChildren> isolation,
      std::shared_ptr<const IsolatedChildren> isolation_on_request, DyingRunWatch* watch)
      : options_(options), context_(context), report_(report), summary_(summary), watch_(watch) {
    worker_settings_.retries = context.isolation.retries;
    worker_settings_.isolation_on_request = std::move(isolation_on_request);
    // A child ends at the time limit by itself; in this process the run loop watches it.
    if (isolation) {
      worker_settings_.isolation = std::move(isolation);
    } else {
      in_process_timeout_ = context.isolation.timeout;
      // A test that overruns its limit has sent no completion, so its output can only come from
      // the live copy kept by the worker.
      worker_settings_.keep_live_output = in_process_timeout_.has_value();
    }
  }

  // Runs the plain tests; `stopped` tells whether fail-fast ended the run.
  IoError run_plain_tests(const std::vector<TestDescriptor>& tests, std::size_t threads, bool& stopped) {
    return threads == 1 ? serial_loop(tests, stopped) : parallel_loop(tests, threads, stopped);
  }

  // The indexes continue after the plain tests: with ten of those, the first benchmark has index
  // 10. Benchmarks run one at a time, so that they do not disturb each other's timing.
  IoError run_benchmarks(const std::vector<TestDescriptor>& benchmarks, std::size_t first_index) {
    for (std::size_t i = 0; i < benchmarks.size(); ++i) {
      if (IoError error = report_.test_started(benchmarks[i])) return error;
      std::optional<WorkerHandle> worker = launch(first_index + i, benchmarks[i], false);
      // Without a deadline pop_until returns only when it has a completion, so the result can be
      // dereferenced directly. No time limit is applied here.
      TestCompletion completion = *queue_->pop_until(std::nullopt);
      join_worker(worker, completion);
      if (IoError error = finish(std::move(completion))) return error;
    }
    return {};
  }

 private:
  bool force_ignore() const { return !options_.tests_enabled; }
  bool stops_run(const TestCompletion& completion) const {
    return options_.fail_fast && completion.outcome.is_failure();
  }

  std::optional<WorkerHandle> launch(std::size_t index, const TestDescriptor& test, bool ignore) {
    // The watch hears of the test before the launch, because a test that crashes at once must
    // already be on its list.
    if (watch_ != nullptr) watch_->test_started(index, test, summary_);
    return launch_test(options_, worker_settings_, ignore, index, test, queue_);
  }

  // A test in a child process of its own is ended by its own limit there.
  std::optional<RunClock::TimePoint> time_limit_from_now(const TestDescriptor& test) {
    // The timeout is also empty when the whole run is isolated, so that case ends here too.
    if (!in_process_timeout_ || wants_own_process(test)) return std::nullopt;
    return context_.clock.now() + in_process_timeout_->limit;
  }

  // A test in this process cannot be stopped: it is reported failed with what
  // it printed so far, the children it started are ended, and it is left behind.
  TestCompletion end_timed_out_test(std::size_t index, const TestDescriptor& test,
                                    std::optional<WorkerHandle> worker) {
    // The owner tag is derived from the index, which limits this to the children of the one test
    // while others go on running.
    platform::end_children_of(child_owner_tag(index));
    std::string output;
    // The output has to be copied before the worker is given away in the next step.
    if (worker && worker->live_output) output = worker->live_output->copy();
    if (worker) abandon_worker(std::move(*worker));
    std::optional<Duration> exec_time;
    // The limit stands in for the time spent, since the test has not ended and has no duration of
    // its own.
    if (options_.time_limits) exec_time = in_process_timeout_->limit;
    return {index, test, TestOutcome::failed_with_message(timed_out_message(*in_process_timeout_)), exec_time,
            std::move(output)};
  }

  // Writes the log line, hands the result to the report, then counts it.
  IoError finish(TestCompletion completion) {
    // A test that skipped itself shows its reason where an ignored test shows its own.
    if (completion.outcome.kind == TestOutcome::Kind::Ignored && !completion.outcome.message.empty()) {
      completion.descriptor.ignore_message = kept_skip_reason(completion.outcome.message);
    }
    // The log comes first: if it cannot be written, the result is neither reported nor counted.
    if (summary_.log != nullptr) {
      auto line = run_log_line(completion.descriptor, completion.outcome, completion.exec_time);
      if (IoError error = summary_.log->write_line(line)) return error;
    }
    // The summary passed here does not yet include this test. The output is still needed, and is
    // moved away only by the record call that follows.
    if (IoError error = report_.test_finished(completion.descriptor, completion.outcome, completion.exec_time,
                                              completion.output, summary_)) {
      return error;
    }
    summary_.record(completion.descriptor, completion.outcome, std::move(completion.output));
    if (watch_ != nullptr) watch_->test_finished(completion.index, summary_);
    return {};
  }

  // Runs one test at a time and waits for its completion before starting the next. A test that
  // reaches its limit ends the loop, because it cannot be stopped and would go on beside its
  // successors.
  IoError serial_loop(const std::vector<TestDescriptor>& tests, bool& stopped) {
    for (std::size_t index = 0; index < tests.size(); ++index) {
      if (IoError error = report_.test_started(tests[index])) return error;
      const auto limit = time_limit_from_now(tests[index]);
      std::optional<WorkerHandle> worker = launch(index, tests[index], force_ignore());
      std::optional<TestCompletion> arrived = context_.clock.wait(*queue_, limit);
      // An empty result means that the limit passed; without a limit the wait has no deadline.
      if (!arrived) {
        stopped = true;
        return finish(end_timed_out_test(index, tests[index], std::move(worker)));
      }
      TestCompletion completion = std::move(*arrived);
      join_worker(worker, completion);
      // Decided before the completion is moved into finish. The loop leaves only after that call,
      // so the failure that stops the run is still reported.
      stopped = stops_run(completion);
      if (IoError error = finish(std::move(completion))) return error;
      if (stopped) return {};
    }
    return {};
  }

  // Entries stay until their time has come, also for tests that ended
  // earlier, so they are kept small.
  struct Notice {
    std::size_t index;
    RunClock::TimePoint due;
  };

  // Keeps up to `threads` tests running and sleeps until a completion, a notice or a time limit is
  // due. Each outer round fills the free slots, then waits for one completion and retires that
  // test. Tests may finish in any order, so their workers are looked up by index.
  IoError parallel_loop(const std::vector<TestDescriptor>& tests, std::size_t threads, bool& stopped) {
    std::map<std::size_t, std::optional<WorkerHandle>> running;
    // Each entry is due the same fixed span after its test's start, so start order is also due
    // order and the front is the next one.
    std::deque<Notice> notices;
    // Hard time limits, in start order like the notices; only with a time limit.
    std::deque<Notice> limits;
    std::size_t next = 0;
    IoError error;
    while (!error && (next < tests.size() || !running.empty())) {
      while (running.size() < threads && next < tests.size()) {
        const std::size_t index = next++;
        const auto due = context_.clock.now() + kLongRunningNotice;
        const auto limit = time_limit_from_now(tests[index]);
        // This break leaves only the loop that fills the slots; the check after it ends the run.
        if ((error = report_.test_started(tests[index]))) break;
        running.emplace(index, launch(index, tests[index], force_ignore()));
        notices.push_back({index, due});
        if (limit) limits.push_back({index, *limit});
      }
      if (error) break;
      std::optional<TestCompletion> completion;
      // Waking for a notice brings no completion, so the loop goes back to sleep until one arrives
      // or a limit is reached.
      while (!completion && !error) {
        while (!limits.empty() && !running.contains(limits.front().index)) limits.pop_front();
        std::optional<RunClock::TimePoint> deadline;
        if (!notices.empty()) deadline = notices.front().due;
        // The earlier of the two fronts wins: with a notice due at 60 s and a limit at 10 s, the
        // loop wakes at 10 s.
        if (!limits.empty() && (!deadline || limits.front().due < *deadline)) deadline = limits.front().due;
        completion = context_.clock.wait(*queue_, deadline);
        const auto now = context_.clock.now();
        while (!error && !notices.empty() && notices.front().due <= now) {
          const std::size_t index = notices.front().index;
          // The test may have ended long before its notice came due; such an entry is dropped
          // without a word.
          if (running.contains(index)) error = report_.test_still_running(tests[index]);
          notices.pop_front();
        }
        // A completion that has arrived goes first, and a limit reached meanwhile is handled in
        // the next round.
        if (!completion && !error && !limits.empty() && limits.front().due <= now) {
          const std::size_t index = limits.front().index;
          // The lookup succeeds, because entries of ended tests were removed from the front before
          // the wait and `running` has not changed since.
          auto entry = running.find(index);
          std::optional<WorkerHandle> worker = std::move(entry->second);
          running.erase(entry);
          stopped = true;
          error = finish(end_timed_out_test(index, tests[index], std::move(worker)));
          break;
        }
      }
      // After a time limit `completion` is empty, so this has to come before the code that
      // dereferences it.
      if (error || stopped) break;
      auto entry = running.find(completion->index);
      std::optional<WorkerHandle> worker = std::move(entry->second);
      // Erasing the entry frees the slot, which the next outer round fills with a new test.
      running.erase(entry);
      join_worker(worker, *completion);
      stopped = stops_run(*completion);
      error = finish(std::move(*completion));
      if (stopped) break;
    }
    // Tests still running after fail-fast or an output error are left behind.
    for (auto& [index, worker] : running) {
      // Joining here could wait without end for a test that hangs.
      if (worker) abandon_worker(std::move(*worker));
    }
    return error;
  }

  const RunOptions& options_;
  RunContext& context_;
  ReportFormatter& report_;
  RunSummary& summary_;
  // Shared, because an abandoned worker may outlive this object, and whoever still holds the
  // pointer given to launch_test needs the queue to exist.
  std::shared_ptr<CompletionQueue> queue_ = std::make_shared<CompletionQueue>();
  DyingRunWatch* watch_;
  // Built from options_, which must stay declared above it, since members are initialized in the
  // order of declaration.
  WorkerSettings worker_settings_ = WorkerSettings::from(options_);
  std::optional<TestTimeout> in_process_timeout_;
};

}  // namespace

std::size_t default_thread_count(const RunContext& context) {
  if (auto from_setting = thread_count_from_setting(context.env)) return *from_setting;
  // A processor count of 0 would leave the run without a thread, so it becomes 1.
  return context.processor_count == 0 ? 1 : context.processor_count;
}

// Each early return carries an output or system error with a verdict of false. A run that gets to
// the end returns what the report's run_finished says.
RunVerdict execute_run(const RunOptions& options, std::span<const TestDescriptor> tests,
                       RunContext& context) {
  const std::size_t report_threads = thread_count(options, context);
  const bool use_color = decide_use_color(options.color, options.no_capture, context.out_is_terminal);
  std::unique_ptr<ReportFormatter> chosen =
      make_run_formatter(options, context.out, use_color, report_threads > 1, benchmark_name_width(tests));
  // Refers to the formatter owned by `chosen`, or to the override, so it is declared after
  // `chosen` and destroyed before it.
  ReportFanOut fan_out(context.report_override != nullptr ? *context.report_override : *chosen,
                       context.report_files);
  ReportFormatter* report = &fan_out;

  RunSummary summary;
  summary.keep_successes = options.show_output;
  std::unique_ptr<LogFile> log;
  if (options.log_path) {
    auto created = LogFile::create(*options.log_path);
    // A log that cannot be created ends the run before the report has started or a test has run.
    if (!created.ok()) return {log_file_error(created.error().code, *options.log_path), false};
    log = std::move(created.value());
    summary.log = log.get();
  }
  const auto run_start = context.clock.now();
  RunPlan plan = plan_run(options, tests);
  // These totals have to be set before run_started, which announces the number of tests to the
  // report.
  summary.filtered_out = plan.filtered_out;
  summary.total = plan.plain_tests.size() + plan.benchmarks.size();
  if (IoError error = report->run_started(summary.total, plan.seed)) return {error, false};

  std::shared_ptr<const IsolatedChildren> isolation;
  if (context.isolation.process_isolation) {
    auto created = IsolatedChildren::create(options, context.isolation.timeout);
    if (!created.ok()) return {to_io_error(created.error()), false};
    isolation = std::move(created.value());
  }
  // Made only when a selected test asks for a child process of its own.
  std::shared_ptr<const IsolatedChildren> isolation_on_request;
  // With the whole run isolated, each test has its own child already and nothing further is
  // needed.
  if (!isolation && std::any_of(plan.plain_tests.begin(), plan.plain_tests.end(), wants_own_process)) {
    auto created = IsolatedChildren::create(options, context.isolation.timeout);
    if (!created.ok()) return {to_io_error(created.error()), false};
    isolation_on_request = std::move(created.value());
  }
  const std::size_t threads = thread_count(options, context);
  // A test in this process can take it down: the report files are then completed on the way out.
  std::optional<DyingRunWatch> watch;
  // Isolated tests run in children, whose death leaves this process alive, and without report
  // files there is nothing to complete. Both checks of `isolation` must come before it is moved
  // into the Run below.
  if (!isolation && !context.report_files.empty()) watch.emplace();
  if (!isolation) name_the_test_that_crashes_the_run();
  // Declared after the watch and so destroyed before it: the exit handler is switched off while
  // the watch still exists.
  ExitDuringRunGuard exit_guard;
  Run run(options, context, *report, summary, std::move(isolation), std::move(isolation_on_request),
          watch ? &*watch : nullptr);
  bool stopped = false;
  if (IoError error = run.run_plain_tests(plan.plain_tests, threads, stopped)) return {error, false};
  // A run stopped by fail-fast or by a time limit skips its benchmarks but still finishes the
  // report.
  if (options.benchmark_mode && !stopped) {
    if (IoError error = run.run_benchmarks(plan.benchmarks, plan.plain_tests.size())) return {error, false};
  }
  // Counted from before the plan was made, so planning and the setup of isolation are included.
  summary.suite_time = std::chrono::duration_cast<Duration>(context.clock.now() - run_start);
  return report->run_finished(summary);
}

}  // namespace runner
