// A run's attempts as the history stores them: one JSON array per run, an array per attempt
// holding the columns of the `attempts` view in order (test, attempt, outcome, duration_ns,
// message, then for a benchmark bench_median_ns, bench_min_ns, bench_max_ns, bench_samples_ns).
// One row per run instead of one per attempt keeps recording a run of thousands of tests cheap;
// SQLite's JSON functions open it up again for queries.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runner/history/history_store.h"

namespace runner::history {

std::string attempt_list_json(std::span<const AttemptRecord> attempts);

// An attempt of a list as the history's readers need it.
struct ListedAttempt {
  std::string test;
  std::string outcome;
  std::optional<std::int64_t> duration_ns;
  std::optional<std::vector<double>> bench_samples;  // nanoseconds per iteration
};

// The attempts of a list in their order, read without SQLite's JSON functions, which take far
// longer for a run of thousands; any JSON spelling of such a list is read (SQLite's own, once a
// file was changed with sqlite3). Nothing when the text is no such list.
std::optional<std::vector<ListedAttempt>> read_attempt_list(std::string_view json);

}  // namespace runner::history
