// How the shards are balanced: by count (the default) or, with
// ITEST_SHARD_BY=time, by the test times of an earlier run's JUnit report that
// ITEST_TIMINGS names.
#pragma once

#include <string>

#include "runner/core/run_options.h"
#include "runner/core/settings.h"

namespace runner {

// Reads both settings into `options.shard` (the file only when the run shards).
// Returns the text of an `error:` line for a bad value or an unreadable file, else "".
std::string apply_shard_balance(const Environment& env, RunOptions& options);

}  // namespace runner
