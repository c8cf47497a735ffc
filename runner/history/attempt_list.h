// A run's attempts as the history stores them: one JSON array per run, an array per attempt
// holding the columns of the `attempts` view in order (test, attempt, outcome, duration_ns,
// message, then for a benchmark bench_median_ns, bench_min_ns, bench_max_ns, bench_samples_ns).
// One row per run instead of one per attempt keeps recording a run of thousands of tests cheap;
// SQLite's JSON functions open it up again for queries.
#pragma once

#include <span>
#include <string>

#include "runner/history/history_store.h"

namespace runner::history {

std::string attempt_list_json(std::span<const AttemptRecord> attempts);

// Samples as text, one shortest round-trip number each, separated by spaces: readable in sqlite3.
std::string samples_text(std::span<const double> samples);

}  // namespace runner::history
