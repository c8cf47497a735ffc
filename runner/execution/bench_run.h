// Running a benchmark function: measured in benchmark mode, once as a test otherwise.
#pragma once

#include <cstddef>

#include "runner/core/run_options.h"
#include "runner/execution/completion_queue.h"

namespace runner {

// Calls the function once with a single-mode timer; its result is the test's.
TestResult run_benchmark_as_test(const RunFunction& function);

// Measures a benchmark on the calling thread, with capture unless it is off.
TestCompletion run_benchmark(const RunOptions& options, std::size_t index, const TestDescriptor& test);

}  // namespace runner
