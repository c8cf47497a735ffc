// Which registered tests take part in a run or a listing, and in which order.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "runner/core/descriptor.h"
#include "runner/core/run_options.h"

namespace runner {

// The tests taken, in order, as the records they point to: a run of a large program then holds
// one pointer per test, not one more copy of its record.
using TestRecords = std::vector<const TestDescriptor*>;

// The records that a selection made of its own: a test whose ignored flag the mode cleared is a
// copy with `ignore` false. Each copy keeps its address for the holder's lifetime.
using ClearedCopies = std::vector<std::unique_ptr<const TestDescriptor>>;

// The tests a listing or a run takes, pointing into the given records or into `copies`.
struct Selection {
  TestRecords tests;
  ClearedCopies copies;
};

// The tests and benchmarks of one run, fixed before the first test starts. Move-only: the lists
// may point into `copies`.
struct RunPlan {
  TestRecords plain_tests;            // run on worker threads, possibly shuffled
  TestRecords benchmarks;             // measured one by one after the plain tests
  std::uint64_t filtered_out = 0;     // registered tests that are in neither list
  std::optional<std::uint64_t> seed;  // the shuffle seed in effect
  ClearedCopies copies;               // what the lists point to besides the given records
};

// Applies the name filters, the skips, the must-panic exclusion and the
// ignored mode, then keeps this process's shard; keeps registration order.
// The records must outlive the selection.
Selection select_tests(const RunOptions& options, std::span<const TestDescriptor> tests);

// Selects, splits plain tests from measured benchmarks and shuffles the plain
// tests when a seed is in effect. Outside benchmark mode a benchmark stays in
// the plain list with its own descriptor and is run once as a test. The
// records must outlive the plan.
RunPlan plan_run(const RunOptions& options, std::span<const TestDescriptor> tests);

// The current time as the number of nanoseconds since 1970-01-01 UTC.
using WallClock = std::function<std::chrono::nanoseconds()>;

// The given seed; else, with shuffling on, the wall clock in nanoseconds
// (modulo 2^64); else none. A clock before 1970 is a fatal error.
std::optional<std::uint64_t> choose_seed(const RunOptions& options);
std::optional<std::uint64_t> choose_seed(const RunOptions& options, const WallClock& now);

// Permutes the entries by a function of the seed and of their names in their
// current order only, so the same seed and selection always give the same order.
void shuffle_order(std::uint64_t seed, TestRecords& entries);

}  // namespace runner
