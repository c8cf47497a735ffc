// Orders of a run's tests taken from the history: pure functions of the tests in their planned
// order and what the history recorded. They only reorder or drop the tests they are given, so a
// shard keeps exactly its own tests.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "runner/core/descriptor.h"
#include "runner/history/history_store.h"

namespace runner::history {

// The tests of a plan, as the records they point to.
using PlannedTests = std::vector<const TestDescriptor*>;

// The tests whose latest recorded result is a failure first, then the others; each part keeps
// its planned order.
void order_failed_first(PlannedTests& tests, const std::map<std::string, LatestResult>& latest);

// The longest recorded duration first; a test without one counts as the median of those that
// have one. Tests of equal duration keep their planned order.
void order_slow_first(PlannedTests& tests, const std::map<std::string, Duration>& durations);

// Keeps only the tests whose latest recorded result is a failure; returns how many it dropped.
std::size_t keep_only_failed(PlannedTests& tests, const std::map<std::string, LatestResult>& latest);

}  // namespace runner::history
