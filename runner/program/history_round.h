// The run history's part in one run (one round of a repeated run): the order it gives the
// planned tests, the observer that follows the run, and the record written when it ends.
#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "runner/history/history_recorder.h"
#include "runner/history/history_settings.h"
#include "runner/history/history_store.h"
#include "runner/program/bench_baseline_report.h"
#include "runner/reports/formatters/html_data.h"
#include "runner/selection/selection.h"

namespace runner {

// "the run history ITEST_HISTORY=`PATH` cannot be used: REASON"
std::string history_error(const std::string& path, const std::string& reason);

// The seconds each of `tests` took in the latest recorded run that ran it, for shards balanced by
// time: runs under the current run label are left out, so that the shards of one run, which
// share a label, read the same times however their runs interleave (a shard that ended first has
// recorded its tests by then). Without a label, or when the history cannot be read, the error
// line's text.
std::variant<RecordedSeconds, std::string> history_test_seconds(const Environment& env,
                                                                std::span<const TestDescriptor> tests);

class HistoryRound {
 public:
  HistoryRound(history::HistoryStore& store, const history::HistorySettings& settings);

  // Reads what the order, and under --bench the benchmarks' comparison, need from the history
  // about these tests; returns the error line's text when it cannot.
  std::string read(std::span<const TestDescriptor> tests, const RunOptions& options);
  // Orders the planned tests, or keeps the failed ones alone (saying so on standard error when
  // none failed).
  void arrange(RunPlan& plan) const;
  // A test's time in the latest recorded run that ran it; the history is read at the first call.
  std::optional<double> recorded_seconds(std::string_view name);
  // Reads what the HTML page shows of the history into `facts`, in one pass over the newest runs
  // for all tests; returns the error line's text when it cannot.
  std::string add_to_page(HtmlRunFacts& facts);
  // The recorder, then the benchmarks' comparison when there is one.
  std::vector<RunObserver*> observers();
  // Writes the run; returns the error line's text when it cannot.
  std::string write(std::string started_utc, const Environment& env);

 private:
  std::string read_latest();
  std::string read_baseline(std::span<const TestDescriptor> tests, const RunOptions& options);

  history::HistoryStore& store_;
  const history::HistorySettings& settings_;
  std::map<std::string, history::LatestResult> latest_;
  bool latest_read_ = false;
  std::span<const TestDescriptor> tests_;
  history::HistoryRecorder recorder_;
  std::optional<std::map<std::string, std::vector<double>>> baseline_;
  std::optional<BenchBaselineReport> bench_report_;
};

}  // namespace runner
