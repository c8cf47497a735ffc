// How the shards are balanced: by count (the default) or, with
// ITEST_SHARD_BY=time, by the test times of an earlier run: from the JUnit
// report that ITEST_TIMINGS names, else from the run history (ITEST_HISTORY).
#pragma once

#include <functional>
#include <string>
#include <variant>

#include "runner/core/run_options.h"
#include "runner/core/settings.h"

namespace runner {

// The run history's test times, or the text of the `error:` line when they cannot be read.
using HistoryTimes = std::function<std::variant<RecordedSeconds, std::string>()>;

// Reads the settings into `options.shard` (the times only when the run shards; the history's
// through `history_times`). Returns the text of an `error:` line for a bad value or times that
// cannot be read, else "".
std::string apply_shard_balance(const Environment& env, RunOptions& options,
                                const HistoryTimes& history_times);

}  // namespace runner
