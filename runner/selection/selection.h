// Which registered tests take part in a run or a listing, and in which order.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "runner/core/descriptor.h"
#include "runner/core/run_options.h"

namespace runner {

// The tests and benchmarks of one run, fixed before the first test starts.
struct RunPlan {
  std::vector<TestDescriptor> plain_tests;  // run on worker threads, possibly shuffled
  std::vector<TestDescriptor> benchmarks;   // measured one by one after the plain tests
  std::uint64_t filtered_out = 0;           // registered tests that are in neither list
  std::optional<std::uint64_t> seed;        // the shuffle seed in effect
};

// Applies the name filters, the skips, the must-panic exclusion and the
// ignored mode, then keeps this process's shard; keeps registration order.
// An entry whose ignored flag the mode cleared is a copy with `ignore` false.
std::vector<TestDescriptor> select_tests(const RunOptions& options, std::span<const TestDescriptor> tests);

// Selects, splits plain tests from measured benchmarks and shuffles the plain
// tests when a seed is in effect. Outside benchmark mode a benchmark stays in
// the plain list with its own descriptor and is run once as a test.
RunPlan plan_run(const RunOptions& options, std::span<const TestDescriptor> tests);

// The current time as the number of nanoseconds since 1970-01-01 UTC.
using WallClock = std::function<std::chrono::nanoseconds()>;

// The given seed; else, with shuffling on, the wall clock in nanoseconds
// (modulo 2^64); else none. A clock before 1970 is a fatal error.
std::optional<std::uint64_t> choose_seed(const RunOptions& options);
std::optional<std::uint64_t> choose_seed(const RunOptions& options, const WallClock& now);

// Permutes the entries by a function of the seed and of their names in their
// current order only, so the same seed and selection always give the same order.
void shuffle_order(std::uint64_t seed, std::vector<TestDescriptor>& entries);

}  // namespace runner
