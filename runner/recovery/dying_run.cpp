#include "runner/recovery/dying_run.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/cleanup.h"
#include "platform/exit_now.h"
#include "platform/fatal_signals.h"
#include "platform/output_stream.h"
#include "platform/process_ids.h"
#include "platform/replacing_file.h"
#include "runner/core/capture.h"
#include "runner/core/exit_status.h"
#include "runner/core/running_tests.h"

namespace runner {
namespace {

struct WatchedRun {
  WatchedReportFiles files;
  std::mutex mutex;
  std::map<std::size_t, TestDescriptor> running;
  RunSummary counts;  // counts only: no lists of results
};

std::atomic<WatchedRun*> watched{nullptr};

// The process that runs the tests. A process a test forks inherits these
// handlers, and must not act on the run's report files as if it were the run.
std::atomic<std::uint64_t> run_process{0};

bool in_run_process() {
  return platform::current_process_id() == run_process.load();
}

bool dying_run_watched() {
  return watched.load() != nullptr;
}

// False when the writer did not let go within a few seconds (it may be stuck writing into a
// full pipe); the files are then better left unfinished than written at the same time.
// Ends every open report file with the results so far and each test still
// running recorded with `outcome`. The caller holds the run's lock.
void fail_running_tests_and_complete(WatchedRun& run, const TestOutcome& outcome) {
  run.files.complete_open([&](ReportFormatter& report) {
    RunSummary counts = run.counts;
    counts.ended_early = true;
    for (const auto& [index, test] : run.running) {
      (void)report.test_finished(test, outcome, std::nullopt, "", counts);
      counts.record(test, outcome, "");
    }
    (void)report.run_finished(counts);
  });
}

bool lock_report_writing_for_good(const WatchedRun& run) {
  return run.files.writing_lock->try_lock_for(std::chrono::seconds(3));
}

// Report files that could not be completed (no test to blame, the documents already ended, the
// writer stuck) are removed rather than left under their temporary names.
void discard_unfinished_reports(const std::string& ending) {
  const std::vector<std::string> discarded = platform::discard_unfinished_files();
  if (discarded.empty()) return;
  std::string paths;
  for (const std::string& path : discarded) paths += (paths.empty() ? "\"" : ", \"") + path + "\"";
  (void)platform::standard_error().write(
      "error: the process ended (" + ending +
      ") before its report files were complete; they were not written: " + paths + "\n");
}

void on_fatal(const platform::FatalEnding& ending) {
  if (!in_run_process()) return;
  if (dying_run_watched()) {
    complete_reports_of_dying_run(ending.description, ending.caused_here);
  } else if (const RunningTest* running = ending.caused_here ? current_running_test() : nullptr) {
    (void)platform::standard_error().write("error: the test `" + std::string(running->test->name) +
                                           "` ended the run (" + ending.description + ")\n");
  }
  discard_unfinished_reports(ending.description);
}

void handle_fatal_signals() {
  static std::once_flag handlers;
  std::call_once(handlers, [] { platform::on_fatal_signal(on_fatal); });
  run_process.store(platform::current_process_id());
}

std::atomic<bool> run_in_progress{false};

// `call`: "exit()" or "quick_exit()", which end the process through different lists of hooks.
void end_exit_during_run(const std::string& call) {
  if (!run_in_progress.load() || !in_run_process()) return;
  if (dying_run_watched()) {
    complete_reports_of_dying_run(call + " called during the test");
  } else {
    const RunningTest* running = current_running_test();
    const std::string who =
        running != nullptr ? "the test `" + std::string(running->test->name) + "`" : "a test";
    (void)platform::standard_error().write("error: " + who + " called " + call + " during the run\n");
  }
  platform::end_all_children_and_remove_temp_dirs();
  platform::exit_now(kFailureExitStatus);
}

void on_exit_during_run() {
  end_exit_during_run("exit()");
}

// A C library without quick_exit (mingw-w64 over msvcrt) leaves a test nothing to call.
#if !defined(__GLIBCXX__) || defined(_GLIBCXX_HAVE_AT_QUICK_EXIT)
#define ITEST_HAS_QUICK_EXIT 1
void on_quick_exit_during_run() {
  end_exit_during_run("quick_exit()");
}
#endif

}  // namespace

DyingRunWatch::DyingRunWatch(WatchedReportFiles files) {
  handle_fatal_signals();
  auto* run = new WatchedRun;
  run->files = files;
  watched.store(run);
}

DyingRunWatch::~DyingRunWatch() {
  delete watched.exchange(nullptr);
}

void DyingRunWatch::run_planned(const RunSummary& summary) {
  WatchedRun* run = watched.load();
  std::lock_guard lock(run->mutex);
  run->counts = summary.counts();
}

IoError DyingRunWatch::test_started(std::size_t index, const TestDescriptor& test,
                                    const RunSummary& summary) {
  WatchedRun* run = watched.load();
  std::lock_guard lock(run->mutex);
  run->running.emplace(index, test);
  run->counts = summary.counts();
  return {};
}

IoError DyingRunWatch::test_finished(const TestCompletion& completion, const RunSummary& before) {
  WatchedRun* run = watched.load();
  std::lock_guard lock(run->mutex);
  run->running.erase(completion.index);
  run->counts = before.counts();
  run->counts.record(completion.descriptor, completion.outcome, "");
  return {};
}

void DyingRunWatch::complete_report_files(const std::string& reason) const {
  WatchedRun* run = watched.load();
  std::lock_guard writing(*run->files.writing_lock);
  std::lock_guard lock(run->mutex);
  fail_running_tests_and_complete(*run, run->files.judge({RunCutShort::Cause::OutputError, reason}));
}

ExitDuringRunGuard::ExitDuringRunGuard() {
  static std::once_flag registered;
  std::call_once(registered, [] {
    std::atexit(on_exit_during_run);
#ifdef ITEST_HAS_QUICK_EXIT
    std::at_quick_exit(on_quick_exit_during_run);
#endif
  });
  run_process.store(platform::current_process_id());
  run_in_progress.store(true);
}

void name_the_test_that_crashes_the_run() {
  handle_fatal_signals();
}

ExitDuringRunGuard::~ExitDuringRunGuard() {
  run_in_progress.store(false);
}

void complete_reports_of_dying_run(std::string_view ending, bool caused_here) {
  WatchedRun* run = watched.load();
  if (run == nullptr || !in_run_process() || !lock_report_writing_for_good(*run)) return;
  // The dying thread may hold the lock: then the state is read as it is.
  std::unique_lock lock(run->mutex, std::try_to_lock);
  const RunningTest* running = caused_here ? current_running_test() : nullptr;
  if (running == nullptr) {
    // Neither a test's thread nor one of its helpers: no test is to blame, every test still
    // running is stopped by it.
    const std::string cause =
        std::string(ending) + (caused_here ? ", on a thread that runs no test" : ", sent by another process");
    (void)platform::standard_error().write("error: the run ended (" + cause +
                                           "); the report files hold the tests still running as failed\n");
    fail_running_tests_and_complete(*run, run->files.judge({RunCutShort::Cause::EndedElsewhere, cause}));
    return;
  }
  const TestDescriptor& test = *running->test;
  const std::string output = current_capture_target() != nullptr ? current_capture_target()->copy() : "";
  const TestOutcome outcome = run->files.judge({RunCutShort::Cause::EndedByThisTest, ending});
  RunSummary counts = run->counts;
  counts.record(test, outcome, "");
  counts.ended_early = true;
  bool named = false;
  run->files.complete_open([&](ReportFormatter& report) {
    if (!named) {
      named = true;
      (void)platform::standard_error().write("error: the test `" + std::string(test.name) +
                                             "` ended the run (" + std::string(ending) +
                                             "); the report files hold it as failed\n");
    }
    (void)report.test_finished(test, outcome, std::nullopt, output, run->counts);
    (void)report.run_finished(counts);
  });
}

std::string end_interrupted_run(std::string_view interruption) {
  const std::string line = interrupted_line(interruption);
  WatchedRun* run = watched.load();
  if (run == nullptr || !lock_report_writing_for_good(*run)) return line;
  std::lock_guard lock(run->mutex);
  fail_running_tests_and_complete(*run, run->files.judge({RunCutShort::Cause::Interrupted, interruption}));
  return line;
}

}  // namespace runner
