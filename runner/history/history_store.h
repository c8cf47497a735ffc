// The run history: every run and every test attempt, kept in an SQLite database that many runs
// (shards, parallel jobs) may write at once. Each run is written as one transaction at its end.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "runner/core/events.h"

namespace runner::history {

// The outcome names of the attempts table.
inline constexpr std::string_view kPassed = "passed";
inline constexpr std::string_view kFailed = "failed";
inline constexpr std::string_view kTimedOut = "timed_out";
inline constexpr std::string_view kOverTime = "over_time";
inline constexpr std::string_view kIgnored = "ignored";
inline constexpr std::string_view kMeasured = "measured";

// One attempt of a test: the first, or a rerun.
struct AttemptRecord {
  std::string test;
  std::uint32_t attempt = 1;
  std::string_view outcome;
  std::optional<Duration> duration;        // unknown for an earlier attempt of a rerun test
  std::string message;                     // the first line of what went wrong, or an ignored test's reason
  std::optional<SampleSummary> bench;      // nanoseconds per iteration; benchmarks only
  std::vector<double> bench_samples = {};  // each sample's nanoseconds per iteration
};

struct RunRecord {
  std::string started_utc;
  Duration duration{};
  std::string command_line;
  std::string settings;  // the runner's settings in force, one NAME=VALUE a line
  std::optional<std::string> label;
  std::vector<AttemptRecord> attempts;
};

// A test as the latest recorded run that ran it (not ignored) left it: its final attempt.
struct LatestResult {
  bool failed = false;
  std::optional<Duration> duration;
};

// A test's final attempt in one of the runs that recent_results read.
struct PastResult {
  std::size_t run = 0;       // its run's place in RecentResults::run_labels
  std::string_view outcome;  // one of the outcome names above
  std::optional<Duration> duration;
};

// The newest recorded runs, and the results the wanted tests had in them.
struct RecentResults {
  std::vector<std::optional<std::string>> run_labels;  // newest run first
  // Newest first; a wanted test that none of the runs ran has none.
  std::unordered_map<std::string, std::vector<PastResult>> tests;
};

class HistoryStore {
 public:
  // The schema this program writes and reads (`PRAGMA user_version`).
  static constexpr int kSchemaVersion = 2;

  // Opens the database at `path`, creating it (and its tables) when it is missing or empty, and
  // bringing a history of version 1 up to date. A file that is not an SQLite database, or one
  // with other tables or another schema version, is refused with the reason.
  static std::variant<std::unique_ptr<HistoryStore>, std::string> open(const std::string& path);

  virtual ~HistoryStore() = default;

  // The latest results of the `wanted` tests that one of the newest 50 runs ran, by name, leaving
  // out the runs labelled `left_out_label` when it is given; empty with the reason in `error`
  // when the database cannot be read.
  virtual std::map<std::string, LatestResult> latest_results(
      std::span<const std::string_view> wanted, std::string& error,
      std::optional<std::string_view> left_out_label = std::nullopt) = 0;
  // The samples of each of the `wanted` benchmarks in the newest of the newest 50 runs that
  // measured it under `label` (none: a run without a label), by name; empty with the reason in
  // `error` when the database cannot be read.
  virtual std::map<std::string, std::vector<double>> benchmark_samples(
      std::span<const std::string_view> wanted, const std::optional<std::string>& label,
      std::string& error) = 0;
  // Each of the `wanted` tests' results in the newest 50 runs, at most `per_test` of each, newest
  // first; empty with the reason in `error` when the database cannot be read.
  virtual RecentResults recent_results(std::span<const std::string_view> wanted, std::size_t per_test,
                                       std::string& error) = 0;
  // Adds the run and deletes all but the newest `keep` runs, in one transaction. Returns the
  // reason when it could not.
  virtual std::string record(const RunRecord& run, std::uint64_t keep) = 0;
};

// The recorded duration of each test, from the latest run that ran it.
std::map<std::string, Duration> recorded_durations(const std::map<std::string, LatestResult>& latest);

}  // namespace runner::history
