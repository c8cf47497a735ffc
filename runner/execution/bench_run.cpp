/*
 * Calls a benchmark function with a timer and turns what the timer holds afterwards into a test
 * result. In a measured run the call goes through call_catching under a capture scope; the ending
 * then picks ignored, measured or failed, and the captured output travels with the completion.
 */
#include "runner/execution/bench_run.h"

#include <memory>
#include <utility>

#include "runner/core/capture.h"
#include "runner/execution/bench.h"
#include "runner/execution/outcome.h"

namespace runner {

TestResult run_benchmark_as_test(const RunFunction& function) {
  BenchTimer timer;
  timer.mode = BenchMode::Single;
  return function.call_benchmark(timer);
}

TestCompletion run_benchmark(const RunOptions& options, std::size_t index, const TestDescriptor& test) {
  std::unique_ptr<CaptureBuffer> buffer;
  // The pointer stays null when capture is off, and the completion then carries an empty output.
  if (!options.no_capture) buffer = std::make_unique<CaptureBuffer>();
  BenchTimer timer;
  TestEnding ending;
  {
    CaptureScope scope(buffer.get());
    ending = call_catching([&] { return test.run.call_benchmark(timer); });
  }
  // The panic expectation plays no part in benchmark mode; a skip does, as it does for a test.
  TestOutcome outcome = TestOutcome::failed();
  if (ending.skip_reason) {
    outcome = TestOutcome::ignored(*ending.skip_reason);
  } else if (ending.returned_success) {
    BenchMeasurement measurement;
    // A function that succeeds without leaving a summary still counts as measured, with the
    // measurement's default values.
    if (timer.summary) {
      measurement.summary = *timer.summary;
      measurement.mb_per_s = mb_per_s(timer.bytes, timer.summary->median);
      measurement.samples = std::move(timer.samples);
    }
    outcome = TestOutcome::measured(measurement);
  }
  return TestCompletion{index, test, std::move(outcome), std::nullopt,
                        buffer ? buffer->copy() : std::string()};
}

}  // namespace runner
