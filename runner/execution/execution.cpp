#include "runner/execution/execution.h"

#include <deque>
#include <map>
#include <memory>

#include "runner/command_line/numeric_settings.h"
#include "runner/execution/worker.h"
#include "runner/reports/formatters/factory.h"
#include "runner/reports/formatters/use_color.h"
#include "runner/reports/log_file.h"
#include "runner/reports/log_lines.h"
#include "runner/selection/selection.h"

namespace runner {
namespace {

IoError to_io_error(const platform::OsError& error) {
  return {error.code, std::system_category()};
}

// The setting is read only when the command line gave no count.
std::size_t thread_count(const RunOptions& options, const RunContext& context) {
  return options.thread_count ? *options.thread_count : default_thread_count(context);
}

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
  Run(const RunOptions& options, RunContext& context, ReportFormatter& report, RunSummary& summary)
      : options_(options), context_(context), report_(report), summary_(summary) {}

  // Runs the plain tests; `stopped` tells whether fail-fast ended the run.
  IoError run_plain_tests(const std::vector<TestDescriptor>& tests, std::size_t threads, bool& stopped) {
    return threads == 1 ? serial_loop(tests, stopped) : parallel_loop(tests, threads, stopped);
  }

  IoError run_benchmarks(const std::vector<TestDescriptor>& benchmarks, std::size_t first_index) {
    for (std::size_t i = 0; i < benchmarks.size(); ++i) {
      if (IoError error = report_.test_started(benchmarks[i])) return error;
      std::optional<WorkerHandle> worker =
          launch_test(options_, false, first_index + i, benchmarks[i], queue_);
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

  // Writes the log line, hands the result to the report, then counts it.
  IoError finish(TestCompletion completion) {
    if (summary_.log != nullptr) {
      auto line = run_log_line(completion.descriptor, completion.outcome, completion.exec_time);
      if (IoError error = summary_.log->write_line(line)) return error;
    }
    if (IoError error = report_.test_finished(completion.descriptor, completion.outcome, completion.exec_time,
                                              completion.output, summary_)) {
      return error;
    }
    summary_.record(completion.descriptor, completion.outcome, std::move(completion.output));
    return {};
  }

  IoError serial_loop(const std::vector<TestDescriptor>& tests, bool& stopped) {
    for (std::size_t index = 0; index < tests.size(); ++index) {
      if (IoError error = report_.test_started(tests[index])) return error;
      std::optional<WorkerHandle> worker = launch_test(options_, force_ignore(), index, tests[index], queue_);
      TestCompletion completion = *queue_->pop_until(std::nullopt);
      join_worker(worker, completion);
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

  IoError parallel_loop(const std::vector<TestDescriptor>& tests, std::size_t threads, bool& stopped) {
    std::map<std::size_t, std::optional<WorkerHandle>> running;
    std::deque<Notice> notices;
    std::size_t next = 0;
    IoError error;
    while (!error && (next < tests.size() || !running.empty())) {
      while (running.size() < threads && next < tests.size()) {
        const std::size_t index = next++;
        const auto due = context_.clock.now() + kLongRunningNotice;
        if ((error = report_.test_started(tests[index]))) break;
        running.emplace(index, launch_test(options_, force_ignore(), index, tests[index], queue_));
        notices.push_back({index, due});
      }
      if (error) break;
      std::optional<TestCompletion> completion;
      while (!completion && !error) {
        std::optional<RunClock::TimePoint> deadline;
        if (!notices.empty()) deadline = notices.front().due;
        completion = context_.clock.wait(*queue_, deadline);
        const auto now = context_.clock.now();
        while (!error && !notices.empty() && notices.front().due <= now) {
          const std::size_t index = notices.front().index;
          if (running.contains(index)) error = report_.test_still_running(tests[index]);
          notices.pop_front();
        }
      }
      if (error) break;
      auto entry = running.find(completion->index);
      std::optional<WorkerHandle> worker = std::move(entry->second);
      running.erase(entry);
      join_worker(worker, *completion);
      stopped = stops_run(*completion);
      error = finish(std::move(*completion));
      if (stopped) break;
    }
    // Tests still running after fail-fast or an output error are left behind.
    for (auto& [index, worker] : running) {
      if (worker) abandon_worker(std::move(*worker));
    }
    return error;
  }

  const RunOptions& options_;
  RunContext& context_;
  ReportFormatter& report_;
  RunSummary& summary_;
  std::shared_ptr<CompletionQueue> queue_ = std::make_shared<CompletionQueue>();
};

}  // namespace

std::size_t default_thread_count(const RunContext& context) {
  if (auto from_setting = thread_count_from_setting(context.env)) return *from_setting;
  return context.processor_count == 0 ? 1 : context.processor_count;
}

RunVerdict execute_run(const RunOptions& options, std::span<const TestDescriptor> tests,
                       RunContext& context) {
  const std::size_t report_threads = thread_count(options, context);
  const bool use_color = decide_use_color(options.color, options.no_capture, context.out_is_terminal);
  std::unique_ptr<ReportFormatter> chosen =
      make_run_formatter(options, context.out, use_color, report_threads > 1, benchmark_name_width(tests));
  ReportFormatter* report = context.report_override != nullptr ? context.report_override : chosen.get();

  RunSummary summary;
  summary.keep_successes = options.show_output;
  std::unique_ptr<LogFile> log;
  if (options.log_path) {
    auto created = LogFile::create(*options.log_path);
    if (!created.ok()) return {to_io_error(created.error()), false};
    log = std::move(created.value());
    summary.log = log.get();
  }
  const auto run_start = context.clock.now();
  RunPlan plan = plan_run(options, tests);
  summary.filtered_out = plan.filtered_out;
  summary.total = plan.plain_tests.size() + plan.benchmarks.size();
  if (IoError error = report->run_started(summary.total, plan.seed)) return {error, false};

  const std::size_t threads = thread_count(options, context);
  Run run(options, context, *report, summary);
  bool stopped = false;
  if (IoError error = run.run_plain_tests(plan.plain_tests, threads, stopped)) return {error, false};
  if (options.benchmark_mode && !stopped) {
    if (IoError error = run.run_benchmarks(plan.benchmarks, plan.plain_tests.size())) return {error, false};
  }
  summary.suite_time = std::chrono::duration_cast<Duration>(context.clock.now() - run_start);
  return report->run_finished(summary);
}

}  // namespace runner
