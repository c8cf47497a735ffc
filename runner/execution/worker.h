// Starting one test: on a worker thread of its own, in place when the system
// refuses a thread for lack of resources, or not at all when it is ignored.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/threads.h"
#include "runner/core/attempt_runner.h"
#include "runner/core/capture.h"
#include "runner/core/run_options.h"
#include "runner/core/running_tests.h"
#include "runner/execution/completion_queue.h"

namespace runner {

struct WorkerHandle {
  platform::Thread thread;
  // Set when the worker failed after it had sent its completion.
  std::shared_ptr<std::atomic<bool>> failed_after_completion;
  // What the test has printed so far, for a report of a test that never ends;
  // null without capture or when the settings do not ask for it.
  std::shared_ptr<CaptureBuffer> live_output;
};

// Whether a worker reruns a failed test, or runs one attempt that someone else reruns (the
// child process of an isolated test: each rerun is a child of its own).
enum class Reruns : std::uint8_t { AsConfigured, LeftToCaller };

// What a worker reads of the options: small enough to copy into every
// worker, which may outlive the run after a fail-fast stop.
struct WorkerSettings {
  bool no_capture = false;
  std::optional<ReportThresholds> report_thresholds;
  // Reruns of a failed test, unless the test sets its own.
  std::uint32_t retries = 0;
  Reruns reruns = Reruns::AsConfigured;
  // Set when every attempt runs in a child process of this program.
  std::shared_ptr<const AttemptRunner> isolation;
  // Otherwise, for the tests that ask for a child process of their own.
  std::shared_ptr<const AttemptRunner> isolation_on_request;
  // The run may need a test's output before the test ends (at a time limit).
  bool keep_live_output = false;
  // Workers take an alternate signal stack, so that the report files are completed after a
  // stack overflow too.
  bool alternate_signal_stack = false;

  static WorkerSettings from(const RunOptions& options) {
    WorkerSettings settings;
    settings.no_capture = options.no_capture;
    settings.report_thresholds = options.report_thresholds;
    return settings;
  }
};

// Runs a test body on the calling thread, its output going to `capture` (emptied first; null
// when capture is off), and returns its completion.
TestCompletion run_worker_body(const WorkerSettings& settings, std::size_t index, const TestDescriptor& test,
                               CaptureBuffer* capture);

// Whether a launched test runs as its record says, or is reported ignored because the run runs
// no tests (benchmark mode without --test).
enum class Launch : std::uint8_t { AsRecorded, Ignored };

// Whether a test launched so runs at all: not one ignored by its record or by the run.
inline bool runs_when_launched(Launch launch, const TestDescriptor& test) {
  return launch == Launch::AsRecorded && !test.ignore;
}

// Starts every attempt of a test (in child processes when the settings say so)
// on a worker thread; the completion goes to `queue`.
std::optional<WorkerHandle> launch_test(const RunOptions& options, const WorkerSettings& settings,
                                        Launch launch, std::size_t index, const TestDescriptor& test,
                                        const std::shared_ptr<CompletionQueue>& queue);

// Runs every attempt of a test on the calling thread, a long-lived worker of a pool (`thread`:
// OwnWorker, whose panic reports carry the test's name) or the caller itself, and gives the
// completion a worker of its own would send: a test the run does not run is reported ignored,
// and the actions registered with at_worker_exit run after the attempts (a panic there fails a
// test that had passed). `live_output`: as for launch_test.
TestCompletion run_on_pool_worker(const WorkerSettings& settings, Launch launch, std::size_t index,
                                  const TestDescriptor& test, CaptureBuffer* live_output, TestThread thread);

// Waits for the worker to end and corrects the outcome of a test that passed
// but whose worker failed afterwards.
void join_worker(std::optional<WorkerHandle>& worker, TestCompletion& completion);

// Leaves a still-running worker behind when the run ends early: the process
// ends right after, without waiting for it. The worker owns all it uses.
void abandon_worker(WorkerHandle worker);

// Whether a worker was left behind in this process: the process must then end without tearing
// down what the worker may still use.
bool workers_left_behind();

// Registers work to run on the calling test's worker thread after its
// completion has been sent (for example a check of background threads); on a
// pool's worker, after the test's attempts and before its completion is sent.
// A panic there fails a test that had passed.
void at_worker_exit(std::function<void()> action);

}  // namespace runner
