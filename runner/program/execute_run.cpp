#include "runner/program/execute_run.h"

#include <algorithm>
#include <map>
#include <memory>

#include "runner/command_line/numeric_settings.h"
#include "runner/execution/outcome.h"
#include "runner/execution/run_loop.h"
#include "runner/execution/worker.h"
#include "runner/recovery/dying_run.h"
#include "runner/recovery/isolation_parent.h"
#include "runner/reports/formatters/factory.h"
#include "runner/reports/formatters/use_color.h"
#include "runner/reports/log_file.h"
#include "runner/reports/progress_line.h"
#include "runner/reports/report_fan_out.h"
#include "runner/reports/report_files.h"
#include "runner/reports/report_observer.h"
#include "runner/reports/run_log.h"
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

// Where attempts run in child processes of the program: every test's under process isolation,
// else those of the tests that ask for a process of their own (made only when one is selected).
struct ChildProcesses {
  std::shared_ptr<const AttemptRunner> every_test;
  std::shared_ptr<const AttemptRunner> on_request;
};

platform::Result<ChildProcesses> make_child_processes(const RunOptions& options, const RunContext& context,
                                                      const TestRecords& plain_tests) {
  const bool wanted = context.recovery.process_isolation ||
                      std::any_of(plain_tests.begin(), plain_tests.end(),
                                  [](const TestDescriptor* test) { return wants_own_process(*test); });
  if (!wanted) return ChildProcesses{};
  auto created = IsolatedChildren::create(options, context.recovery.timeout);
  if (!created.ok()) return created.error();
  if (context.recovery.process_isolation) return ChildProcesses{std::move(created.value()), nullptr};
  return ChildProcesses{nullptr, std::move(created.value())};
}

// `watched`: report files are completed if a test takes the process down.
RunLoopSettings loop_settings(RunContext& context, ChildProcesses children, bool watched) {
  std::optional<std::chrono::milliseconds> time_limit;
  std::string time_limit_message;
  if (context.recovery.timeout) {
    time_limit = context.recovery.timeout->limit;
    time_limit_message = timed_out_message(*context.recovery.timeout);
  }
  RunLoopSettings settings{context.clock,
                           context.recovery.retries,
                           time_limit,
                           std::move(time_limit_message),
                           std::move(children.every_test),
                           std::move(children.on_request),
                           watched,
                           context.scheduling.group_limits,
                           context.scheduling.max_failures,
                           context.scheduling.workers == WorkerMode::Pool};
  return settings;
}

// The recorded time of each planned test, a test without one counting as the median of the
// others; nothing when no test has one.
std::map<std::string, double, std::less<>> planned_seconds(
    const RunPlan& plan, const std::function<std::optional<double>(std::string_view)>& recorded) {
  std::map<std::string, double, std::less<>> seconds;
  std::vector<std::string_view> unrecorded;
  std::vector<double> known;
  for (const auto* tests : {&plan.plain_tests, &plan.benchmarks}) {
    for (const TestDescriptor* test : *tests) {
      if (const std::optional<double> value = recorded(test->name)) {
        seconds.emplace(test->name, *value);
        known.push_back(*value);
      } else {
        unrecorded.push_back(test->name);
      }
    }
  }
  if (known.empty()) return {};
  std::nth_element(known.begin(), known.begin() + static_cast<std::ptrdiff_t>(known.size() / 2), known.end());
  const double median = known[known.size() / 2];
  for (const std::string_view name : unrecorded) seconds.emplace(name, median);
  return seconds;
}

}  // namespace

std::size_t default_thread_count(const RunContext& context) {
  if (auto from_setting = thread_count_from_setting(context.env)) return *from_setting;
  return context.processor_count == 0 ? 1 : context.processor_count;
}

RunVerdict execute_run(const RunOptions& options, std::span<const TestDescriptor> tests,
                       RunContext& context) {
  const std::size_t threads = thread_count(options, context);
  const bool use_color = decide_use_color(options.color, options.no_capture, context.out_is_terminal);
  std::unique_ptr<ReportFormatter> chosen = make_run_formatter(
      options, context.out,
      {.use_color = use_color, .multithreaded = threads > 1, .name_width = benchmark_name_width(tests)});
  ReportFanOut fan_out(context.report_override != nullptr ? *context.report_override : *chosen,
                       context.report_files);
  ReportObserver report(fan_out);

  RunSummary summary;
  summary.keep_successes = options.show_output;
  // In calling order: the log line of a result is written before the report shows it.
  std::vector<RunObserver*> observers;
  std::optional<RunLog> log;
  if (options.log_path) {
    auto created = LogFile::create(*options.log_path);
    if (!created.ok()) return {log_file_error(created.error().code, *options.log_path), false};
    observers.push_back(&log.emplace(std::move(created.value())));
  }
  observers.push_back(&report);
  // A test in this process can take it down, and an interruption can end any run: the report
  // files are then completed on the way out.
  std::optional<DyingRunWatch> watch;
  if (!context.report_files.empty()) {
    observers.push_back(&watch.emplace(
        WatchedReportFiles{&report_writing_mutex(), complete_open_report_files, judge_cut_short}));
  }
  observers.insert(observers.end(), context.observers.begin(), context.observers.end());
  // On a terminal, the line that shows how far the run is: cleared before the others write and
  // drawn again after them.
  std::optional<ProgressLine> progress;
  if (const auto width = progress_line_width(context.env, options, threads, context.out_is_terminal)) {
    progress.emplace(*width);
    observers.insert(observers.begin(), &progress->before_reports());
    observers.push_back(&progress->after_reports());
  }
  // The report files keep what they hold when the console cannot be written, also from the start.
  const auto output_failed = [&](IoError error) {
    RunVerdict verdict{error, false, fan_out.console_failed() ? "the report to standard output" : ""};
    if (watch) {
      watch->complete_report_files(verdict.failed_output.empty()
                                       ? "an I/O error occurred: " + error.message()
                                       : "cannot write " + verdict.failed_output + ": " + error.message());
    }
    return verdict;
  };
  const auto run_start = context.clock.now();
  RunPlan plan = plan_run(options, tests);
  if (context.arrange_plan) context.arrange_plan(plan);
  if (progress && context.recorded_seconds)
    progress->expect(planned_seconds(plan, context.recorded_seconds), threads);
  summary.filtered_out = plan.filtered_out;
  summary.total = plan.plain_tests.size() + plan.benchmarks.size();
  if (watch) watch->run_planned(summary);
  if (IoError error =
          each_observer(observers, [&](RunObserver& o) { return o.run_started(summary.total, plan.seed); })) {
    return output_failed(error);
  }

  auto children = make_child_processes(options, context, plan.plain_tests);
  if (!children.ok()) return {to_io_error(children.error()), false};
  if (!children.value().every_test) name_the_test_that_crashes_the_run();
  ExitDuringRunGuard exit_guard;
  RunLoop run(options, loop_settings(context, std::move(children.value()), watch.has_value()), observers,
              summary);
  if (IoError error = run.run(plan.plain_tests, plan.benchmarks, threads)) return output_failed(error);
  summary.suite_time = std::chrono::duration_cast<Duration>(context.clock.now() - run_start);
  if (IoError error = each_observer(observers, [&](RunObserver& o) { return o.run_finished(summary); })) {
    return output_failed(error);
  }
  return {{}, summary.succeeded()};
}

}  // namespace runner
