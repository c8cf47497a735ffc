/*
 * Leaves a usable trace when a test takes the whole process down, by a fatal signal or by calling
 * exit(). While a DyingRunWatch exists, the run loop reports starts and finishes to it, and the
 * handlers use that state to complete the open report files with the guilty test as failed.
 * Without a watch they only print an error line. The state is global because signal and exit
 * handlers receive no context, and they act only in the process that was recorded as the run.
 */
#include "runner/execution/dying_run.h"

#include <atomic>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>

#include "platform/fatal_signals.h"
#include "platform/output_stream.h"
#include "platform/process_ids.h"
#include "runner/execution/capture.h"
#include "runner/reports/report_files.h"

namespace runner {
namespace {

// Set by CurrentTestScope for its own thread. It points at the caller's descriptor, which must
// therefore outlive the scope.
thread_local const TestDescriptor* current_test = nullptr;

// The mutex guards both members below. The map is ordered by index, so its first entry is the
// running test that comes earliest in the run.
struct WatchedRun {
  std::mutex mutex;
  std::map<std::size_t, TestDescriptor> running;
  RunSummary counts;  // counts only: no lists of results
};

// Null when no run is watched. DyingRunWatch creates and deletes the object; the handlers only
// borrow it.
std::atomic<WatchedRun*> watched{nullptr};

// The process that runs the tests. A process a test forks inherits these
// handlers, and must not act on the run's report files as if it were the run.
std::atomic<std::uint64_t> run_process{0};

bool in_run_process() {
  return platform::current_process_id() == run_process.load();
}

RunSummary counts_of(const RunSummary& summary) {
  RunSummary counts;
  counts.total = summary.total;
  counts.passed = summary.passed;
  counts.failed = summary.failed;
  counts.ignored = summary.ignored;
  counts.filtered_out = summary.filtered_out;
  counts.measured = summary.measured;
  return counts;
}

void on_fatal(const std::string& ending) {
  if (!in_run_process()) return;
  if (dying_run_watched()) {
    complete_reports_of_dying_run(ending);
  } else if (current_test != nullptr) {
    (void)platform::standard_error().write("error: the test `" + std::string(current_test->name) +
                                           "` ended the run (" + ending + ")\n");
  }
}

void handle_fatal_signals() {
  static std::once_flag handlers;
  // The handler is installed once per process, while the process id is stored again on each call.
  std::call_once(handlers, [] { platform::on_fatal_signal(on_fatal); });
  run_process.store(platform::current_process_id());
}

constexpr int kFailureStatus = 101;
std::atomic<bool> run_in_progress{false};

// Once registered, this stays registered until the process ends, so the flag is what makes an
// exit() after the run pass through untouched.
void on_exit_during_run() {
  if (!run_in_progress.load() || !in_run_process()) return;
  if (dying_run_watched()) {
    complete_reports_of_dying_run("exit() called during the test");
  } else {
    const std::string who =
        current_test != nullptr ? "the test `" + std::string(current_test->name) + "`" : "a test";
    (void)platform::standard_error().write("error: " + who + " called exit() during the run\n");
  }
  // The status given to exit() is dropped, so a test calling exit(0) cannot make the run look
  // successful. _Exit also skips the remaining exit handlers and static destructors.
  std::_Exit(kFailureStatus);
}

}  // namespace

DyingRunWatch::DyingRunWatch() {
  handle_fatal_signals();
  watched.store(new WatchedRun);
}

DyingRunWatch::~DyingRunWatch() {
  // The exchange clears the pointer before the object is deleted, so a later load finds null and
  // not a freed object.
  delete watched.exchange(nullptr);
}

// Needs a live DyingRunWatch, since the pointer is used without a null check. The counts are
// copied under the lock so that the handlers need not read the run loop's own summary.
void DyingRunWatch::test_started(std::size_t index, const TestDescriptor& test, const RunSummary& summary) {
  WatchedRun* run = watched.load();
  std::lock_guard lock(run->mutex);
  run->running.emplace(index, test);
  run->counts = counts_of(summary);
}

void DyingRunWatch::test_finished(std::size_t index, const RunSummary& summary) {
  WatchedRun* run = watched.load();
  std::lock_guard lock(run->mutex);
  run->running.erase(index);
  run->counts = counts_of(summary);
}

bool dying_run_watched() {
  return watched.load() != nullptr;
}

// The previous test is remembered, so that leaving a nested scope restores the outer one.
CurrentTestScope::CurrentTestScope(const TestDescriptor& test) : previous_(current_test) {
  current_test = &test;
}

CurrentTestScope::~CurrentTestScope() {
  current_test = previous_;
}

ExitDuringRunGuard::ExitDuringRunGuard() {
  static std::once_flag registered;
  std::call_once(registered, [] { std::atexit(on_exit_during_run); });
  run_process.store(platform::current_process_id());
  run_in_progress.store(true);
}

void name_the_test_that_crashes_the_run() {
  handle_fatal_signals();
}

ExitDuringRunGuard::~ExitDuringRunGuard() {
  run_in_progress.store(false);
}

void complete_reports_of_dying_run(std::string_view ending) {
  WatchedRun* run = watched.load();
  if (run == nullptr || !in_run_process()) return;
  // The dying thread may hold the lock: then the state is read as it is.
  std::unique_lock lock(run->mutex, std::try_to_lock);
  // The test of the dying thread, or else the first still running (a thread
  // the test started without the runner's helper).
  std::optional<TestDescriptor> test;
  if (current_test != nullptr) {
    test = *current_test;
  } else if (!run->running.empty()) {
    test = run->running.begin()->second;
  }
  // With no test to blame, the report files are left as they are.
  if (!test) return;
  const std::string output = current_capture_target() != nullptr ? current_capture_target()->copy() : "";
  const TestOutcome outcome =
      TestOutcome::failed_with_message("the process ended during this test: " + std::string(ending));
  // The copy includes the failure for run_finished, while test_finished below gets the counts
  // without it, just as the run loop passes its summary before recording a result.
  RunSummary counts = run->counts;
  counts.record(*test, outcome, "");
  // Keeps the error line to a single copy when several report files are open.
  bool named = false;
  complete_open_report_files([&](ReportFormatter& report) {
    if (!named) {
      named = true;
      (void)platform::standard_error().write("error: the test `" + std::string(test->name) +
                                             "` ended the run (" + std::string(ending) +
                                             "); the report files hold it as failed\n");
    }
    (void)report.test_finished(*test, outcome, std::nullopt, output, run->counts);
    (void)report.run_finished(counts);
  });
}

}  // namespace runner
