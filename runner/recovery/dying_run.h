// Report files that survive a test taking the process down. While a run with
// report files is in progress, std::terminate and a fatal signal complete
// those files with the test that ended the run marked failed, and standard
// error names it; an interruption completes them with the tests it stopped
// failed. (With isolation no test can take the process down.)
#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "runner/core/cut_short.h"
#include "runner/core/events.h"
#include "runner/core/run_observer.h"

namespace runner {

// The report files of the run, as the watch reaches them: given by the entry that opened them.
struct WatchedReportFiles {
  // Held while one report event is written to the console and the files; a way out of the
  // process takes it for good, so that nothing writes into the files while it completes them.
  std::recursive_timed_mutex* writing_lock = nullptr;
  // For every report file still open: ends its document through `close_document` and moves it
  // into place. Runs at most once at a time; a second caller returns at once.
  void (*complete_open)(const std::function<void(ReportFormatter&)>& close_document) = nullptr;
  // Gives the verdict of a test the ending stopped.
  CutShortJudge judge = nullptr;
};

// Watches the run for its lifetime: tests are entered as they start and
// counted as they finish. Only one run at a time.
class DyingRunWatch final : public RunObserver {
 public:
  explicit DyingRunWatch(WatchedReportFiles files);
  ~DyingRunWatch() override;
  DyingRunWatch(const DyingRunWatch&) = delete;
  DyingRunWatch& operator=(const DyingRunWatch&) = delete;

  // Takes the planned total and the filtered-out tests, for a run that ends before its first
  // test starts.
  void run_planned(const RunSummary& summary);
  // `summary`: the counts so far (the planned total, the filtered-out tests).
  IoError test_started(std::size_t index, const TestDescriptor& test, const RunSummary& summary) override;
  IoError test_finished(const TestCompletion& completion, const RunSummary& before) override;

  // For a run that stops at an output error: ends every report file still open with the
  // results seen so far, the tests still running failed with `reason`, and moves it into place.
  void complete_report_files(const std::string& reason) const;
};

// While it lives, a test that calls exit() or quick_exit() ends the process with status 101
// and a line on standard error naming it, instead of with the status it gave
// (exit(0) would otherwise pass the run); report files being watched are
// completed with it failed. Not in the child of an isolated run, whose parent
// reports such an ending itself.
class ExitDuringRunGuard {
 public:
  ExitDuringRunGuard();
  ~ExitDuringRunGuard();
  ExitDuringRunGuard(const ExitDuringRunGuard&) = delete;
  ExitDuringRunGuard& operator=(const ExitDuringRunGuard&) = delete;
};

// Without report files to complete, a fatal signal on a test's thread still
// names that test on standard error. Call before the tests start.
void name_the_test_that_crashes_the_run();

// For a process about to die of `ending` ("std::terminate", "signal 11 (SIGSEGV)"): completes
// the report files being watched with the calling thread's test (see running_tests.h) failed.
// When the calling thread runs no test, or did not cause the ending (`caused_here` false: a
// signal from another process), no test is blamed: every test still running is failed with the
// cause. Only the run's own process acts: not a process that a test forked.
void complete_reports_of_dying_run(std::string_view ending, bool caused_here = true);

// For a run interrupted by `interruption` ("SIGINT", "Ctrl-C"): completes the report files
// being watched with every test still running failed ("interrupted by SIGINT"), and gives the
// line that names those tests for standard error.
std::string end_interrupted_run(std::string_view interruption);

}  // namespace runner
