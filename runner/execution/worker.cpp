#include "runner/execution/worker.h"

#include <chrono>
#include <vector>

#include "runner/command_line/number_reading.h"
#include "runner/command_line/settings.h"
#include "runner/execution/bench_run.h"
#include "runner/execution/capture.h"
#include "runner/execution/outcome.h"
#include "runner/execution/panic.h"

namespace runner {
namespace {

constexpr std::size_t kDefaultStackSize = 2 * 1024 * 1024;

thread_local std::vector<std::function<void()>>* exit_actions = nullptr;

TestResult call_run_function(const TestDescriptor& test) {
  if (test.run.kind == RunFunction::Kind::Benchmark) return run_benchmark_as_test(test.run.benchmark);
  return test.run.test();
}

}  // namespace

std::size_t worker_stack_size() {
  static const std::size_t size = [] {
    const auto value = process_environment()(setting::kStackSize);
    if (!value) return kDefaultStackSize;
    const NumberReading reading = read_unsigned(*value);
    return reading.value ? static_cast<std::size_t>(*reading.value) : kDefaultStackSize;
  }();
  return size;
}

TestCompletion run_worker_body(const WorkerSettings& settings, std::size_t index,
                               const TestDescriptor& test) {
  std::unique_ptr<CaptureBuffer> buffer;
  if (!settings.no_capture) buffer = std::make_unique<CaptureBuffer>();
  std::optional<Duration> exec_time;
  TestEnding ending;
  {
    CaptureScope scope(buffer.get());
    const auto start = std::chrono::steady_clock::now();
    ending = call_catching([&] { return call_run_function(test); });
    if (settings.time_limits) exec_time = std::chrono::steady_clock::now() - start;
  }
  TestOutcome outcome = judge_outcome(test, ending, settings.time_limits, exec_time);
  return TestCompletion{index, test, std::move(outcome), exec_time, buffer ? buffer->copy() : std::string()};
}

std::optional<WorkerHandle> launch_test(const RunOptions& options, bool force_ignore, std::size_t index,
                                        const TestDescriptor& test,
                                        const std::shared_ptr<CompletionQueue>& queue) {
  if (force_ignore || test.ignore) {
    queue->push(TestCompletion{index, test, TestOutcome::ignored(), std::nullopt, {}});
    return std::nullopt;
  }
  if (test.run.kind == RunFunction::Kind::Benchmark && options.benchmark_mode) {
    queue->push(run_benchmark(options, index, test));
    return std::nullopt;
  }
  auto failed_after = std::make_shared<std::atomic<bool>>(false);
  // The worker owns copies of what it reads: after a fail-fast stop it may
  // outlive the run that started it.
  auto body = [settings = WorkerSettings::from(options), index, test, queue, failed_after] {
    set_current_thread_name(std::string(test.name));
    std::vector<std::function<void()>> actions;
    exit_actions = &actions;
    queue->push(run_worker_body(settings, index, test));
    try {
      for (auto& action : actions) action();
    } catch (...) {
      failed_after->store(true);
    }
    exit_actions = nullptr;
  };
  auto thread = platform::start_thread(std::string(test.name), worker_stack_size(), body);
  if (thread.ok()) return WorkerHandle{std::move(thread.value()), std::move(failed_after)};
  if (thread.error().kind != platform::ErrorKind::WouldBlock) {
    panic("failed to spawn thread to run test: " + thread.error().message);
  }
  queue->push(run_worker_body(WorkerSettings::from(options), index, test));
  return std::nullopt;
}

void join_worker(std::optional<WorkerHandle>& worker, TestCompletion& completion) {
  if (!worker) return;
  worker->thread.join();
  if (worker->failed_after_completion->load() && completion.outcome.kind == TestOutcome::Kind::Ok) {
    completion.outcome = TestOutcome::failed_with_message("panicked after reporting success");
  }
}

void abandon_worker(WorkerHandle worker) {
  worker.thread.detach();
}

void at_worker_exit(std::function<void()> action) {
  if (exit_actions == nullptr) panic("at_worker_exit called outside a test's worker thread");
  exit_actions->push_back(std::move(action));
}

}  // namespace runner
