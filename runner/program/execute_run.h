// Executes a run by joining the stages: the report and the log file, the plan, process
// isolation, the watch that completes the report files when a test takes the process down, the
// run loop over the tests and the benchmarks, and the verdict.
#pragma once

#include <functional>
#include <span>
#include <vector>

#include "platform/output_stream.h"
#include "runner/core/events.h"
#include "runner/core/run_observer.h"
#include "runner/core/run_options.h"
#include "runner/core/settings.h"
#include "runner/execution/completion_queue.h"
#include "runner/execution/scheduling_settings.h"
#include "runner/recovery/recovery_settings.h"
#include "runner/selection/selection.h"

namespace runner {

struct RunContext {
  Environment env;
  platform::Terminal& out;
  RunClock& clock;
  unsigned processor_count = 1;
  bool out_is_terminal = false;
  // Process isolation, the hard time limit per test and reruns.
  RecoverySettings recovery{};
  // Group caps and the failure cap.
  SchedulingSettings scheduling{};
  // Replaces the report chosen by the format (tests observe the run with it).
  ReportFormatter* report_override = nullptr;
  // Reports written to files, given every event after the console report.
  std::vector<ReportFormatter*> report_files{};
  // Reorders or narrows the planned tests (the orders taken from the run history); only ever
  // within the tests this process selected.
  std::function<void(RunPlan&)> arrange_plan{};
  // Follow the run after the report (the run history, the tally of repeated rounds).
  std::vector<RunObserver*> observers{};
  // A test's time in the run history, for the progress line's estimate; unset without a history.
  std::function<std::optional<double>(std::string_view)> recorded_seconds{};
};

// The number of tests run at once when the command line does not say:
// the thread-count setting, or the processor count (at least 1).
std::size_t default_thread_count(const RunContext& context);

RunVerdict execute_run(const RunOptions& options, std::span<const TestDescriptor> tests, RunContext& context);

}  // namespace runner
