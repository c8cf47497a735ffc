/*
 * Runs a benchmark body either once with its result passed straight through, or measured, where
 * the captured output, the body's ending and the timer's figures are combined into one completion.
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
  if (!options.no_capture) buffer = std::make_unique<CaptureBuffer>();
  BenchTimer timer;
  TestEnding ending;
  {
    // The scope closes before the buffer is copied below. With capture off it receives a null
    // pointer and the completion's output stays empty.
    CaptureScope scope(buffer.get());
    ending = call_catching([&] { return test.run.call_benchmark(timer); });
  }
  BenchMeasurement measurement;
  // Without a summary, the measurement keeps its defaults.
  if (timer.summary) {
    measurement.summary = *timer.summary;
    measurement.mb_per_s = mb_per_s(timer.bytes, timer.summary->median);
    measurement.samples = std::move(timer.samples);
  }
  return TestCompletion{index, test, judge_benchmark(ending, std::move(measurement)), std::nullopt,
                        buffer ? buffer->copy() : std::string()};
}

}  // namespace runner
