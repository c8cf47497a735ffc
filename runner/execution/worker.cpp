/*
 * Runs one test to its completion on a new thread, on a pool's thread or in place. Apart from
 * measured benchmarks, a test goes through run_attempts, which picks a child process or
 * run_worker_body for its attempts and adds the reruns. A new thread pushes its completion first
 * and runs its exit actions after, so the outcome is final only after join_worker; a pool worker
 * runs the actions first and returns an outcome already corrected.
 */
#include "runner/execution/worker.h"

#include <chrono>
#include <vector>

#include "platform/cleanup.h"
#include "platform/fatal_signals.h"
#include "runner/core/capture.h"
#include "runner/core/panic.h"
#include "runner/core/running_tests.h"
#include "runner/core/settings.h"
#include "runner/execution/bench_run.h"
#include "runner/execution/outcome.h"
#include "runner/execution/retries.h"

namespace runner {
namespace {

// Points at a list on the stack of the function running the test, so it must be null again before
// that function returns.
thread_local std::vector<std::function<void()>>* exit_actions = nullptr;
std::atomic<bool> abandoned_workers{false};

TestResult call_run_function(const TestDescriptor& test) {
  if (test.run.kind == RunFunction::Kind::Benchmark) return run_benchmark_as_test(test.run);
  return test.run.call_test();
}

// Every attempt of one test, in a child process or on the calling thread, with the test entered
// in the registry of running tests (an interruption names it while any attempt runs) and its
// output going to `live_output`, or to a buffer of its own when capture is on.
TestCompletion run_attempts(const WorkerSettings& settings, std::size_t index, const TestDescriptor& test,
                            TestThread thread, CaptureBuffer* live_output) {
  std::optional<CaptureBuffer> own_buffer;
  CaptureBuffer* capture = nullptr;
  if (!settings.no_capture) capture = live_output != nullptr ? live_output : &own_buffer.emplace();
  // Declared after own_buffer, so it is destroyed before the buffer whose address it was given.
  const RunningTestScope running(test, index, capture, thread);
  const AttemptRunner* children = settings.isolation.get();
  if (children == nullptr && wants_own_process(test)) children = settings.isolation_on_request.get();
  const auto attempt = [&](std::uint32_t number) {
    if (children != nullptr) return judge_child_attempt(index, test, children->run(index, number, test));
    return run_worker_body(settings, index, test, capture);
  };
  // A test's own count wins even when it is 0: with settings.retries at 2 and test.retries at 0
  // there is one attempt. LeftToCaller gives 0 whatever the test asks for, else a child would
  // rerun the test inside each rerun made by its parent.
  const std::uint32_t retries =
      settings.reruns == Reruns::LeftToCaller ? 0 : test.retries.value_or(settings.retries);
  // The common case without reruns stays a plain call.
  if (retries == 0) return attempt(1);
  return run_with_retries(retries, attempt);
}

}  // namespace

TestCompletion run_worker_body(const WorkerSettings& settings, std::size_t index, const TestDescriptor& test,
                               CaptureBuffer* capture) {
  // Attempts may share one buffer; emptying it keeps an earlier attempt's output out of this
  // completion.
  if (capture != nullptr) capture->clear();
  std::optional<Duration> exec_time;
  const auto start = std::chrono::steady_clock::now();
  const TestEnding ending = call_catching([&] { return call_run_function(test); });
  // Without thresholds exec_time stays empty, both for judge_outcome and in the completion.
  if (settings.report_thresholds) exec_time = std::chrono::steady_clock::now() - start;
  TestOutcome outcome = judge_outcome(test, ending, settings.report_thresholds, exec_time);
  return TestCompletion{index, test, std::move(outcome), exec_time,
                        capture ? capture->copy() : std::string()};
}

std::optional<WorkerHandle> launch_test(const RunOptions& options, const WorkerSettings& settings,
                                        Launch launch, std::size_t index, const TestDescriptor& test,
                                        const std::shared_ptr<CompletionQueue>& queue) {
  if (!runs_when_launched(launch, test)) {
    queue->push(TestCompletion{index, test, judge_not_run(test), std::nullopt, {}});
    return std::nullopt;
  }
  // Measured on the calling thread, unless a child process measures it.
  if (test.run.kind == RunFunction::Kind::Benchmark && options.benchmark_mode && !settings.isolation) {
    const RunningTestScope running(test, index, nullptr, TestThread::Caller);
    queue->push(run_with_retries(settings.retries,
                                 [&](std::uint32_t) { return run_benchmark(options, index, test); }));
    return std::nullopt;
  }
  // Shared by the worker and its handle, since either may go away first.
  auto failed_after = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<CaptureBuffer> live_output;
  if (settings.keep_live_output && !settings.no_capture) live_output = std::make_shared<CaptureBuffer>();
  // The worker owns copies of what it reads: after a fail-fast stop it may
  // outlive the run that started it.
  auto body = [settings, index, test, queue, failed_after, live_output] {
    if (settings.alternate_signal_stack) platform::use_alternate_signal_stack();
    std::vector<std::function<void()>> actions;
    exit_actions = &actions;
    // Sent before the exit actions run, so a failure in them reaches the outcome only through
    // failed_after and join_worker.
    queue->push(run_attempts(settings, index, test, TestThread::OwnWorker, live_output.get()));
    try {
      for (auto& action : actions) action();
    } catch (...) {
      failed_after->store(true);
    }
    exit_actions = nullptr;
  };
  auto thread = platform::start_thread(std::string(test.name), options.worker_stack_size, body);
  if (thread.ok()) {
    return WorkerHandle{std::move(thread.value()), std::move(failed_after), std::move(live_output)};
  }
  // WouldBlock means the system lacks the resources for a thread now, and the test runs in place;
  // another error ends in a panic.
  if (thread.error().kind != platform::ErrorKind::WouldBlock) {
    panic("failed to spawn thread to run test: " + thread.error().message);
  }
  // There is no handle to read live output from, so null is passed and run_attempts makes its own
  // buffer when capture is on. The caller is held here until the last attempt ends.
  queue->push(run_attempts(settings, index, test, TestThread::Caller, nullptr));
  return std::nullopt;
}

TestCompletion run_on_pool_worker(const WorkerSettings& settings, Launch launch, std::size_t index,
                                  const TestDescriptor& test, CaptureBuffer* live_output, TestThread thread) {
  if (launch == Launch::Ignored || test.ignore)
    return TestCompletion{index, test, judge_not_run(test), std::nullopt, {}};
  std::vector<std::function<void()>> actions;
  exit_actions = &actions;
  TestCompletion completion = run_attempts(settings, index, test, thread, live_output);
  bool failed_after = false;
  try {
    for (auto& action : actions) action();
  } catch (...) {
    failed_after = true;
  }
  // The pool thread may go on to other tests, while `actions` dies with this call.
  exit_actions = nullptr;
  if (failed_after) judge_worker_failure_after_completion(completion.outcome);
  return completion;
}

void join_worker(std::optional<WorkerHandle>& worker, TestCompletion& completion) {
  if (!worker) return;
  // Joined before the flag is read, as the worker may still set it until it ends.
  worker->thread.join();
  if (worker->failed_after_completion->load()) judge_worker_failure_after_completion(completion.outcome);
}

void abandon_worker(WorkerHandle worker) {
  worker.thread.detach();
  // Nothing sets this back, so workers_left_behind stays true for the rest of the process.
  abandoned_workers.store(true);
}

bool workers_left_behind() {
  return abandoned_workers.load();
}

void at_worker_exit(std::function<void()> action) {
  if (exit_actions == nullptr) panic("at_worker_exit called outside a test's worker thread");
  exit_actions->push_back(std::move(action));
}

}  // namespace runner
