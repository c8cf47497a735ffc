// What the run history adds to the HTML report: each test's latest outcomes and durations, the
// tests that both passed and failed under one run label, and each benchmark against an earlier
// run. The page draws them with a script and stylesheet of their own, so that a page without
// the history stays as it was.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "runner/reports/formatters/html_data.h"

namespace runner {

// The outcomes a test's strip shows, this run's included.
inline constexpr std::size_t kHtmlHistoryRuns = 20;

// A test's final attempt in a recorded run.
struct HtmlPastResult {
  std::size_t run = 0;  // its run's place in HtmlHistory::run_labels
  TestOutcome::Kind outcome = TestOutcome::Kind::Ok;
  std::optional<Duration> duration;
};

// A benchmark against the run it is compared with, as the console's `--bench` summary has it.
struct HtmlBenchVerdict {
  std::string verdict;                  // "faster", "slower", "no change", or why there is none
  std::optional<double> before_median;  // nanoseconds per iteration, when compared
  double ratio = 1;                     // median now / median before
  double p_value = 1;
};

struct HtmlHistory {
  std::optional<std::string> label;                    // this run's
  std::vector<std::optional<std::string>> run_labels;  // the recorded runs read, newest first
  // Each test's results in those runs, at most kHtmlHistoryRuns - 1, newest first.
  std::unordered_map<std::string, std::vector<HtmlPastResult>> earlier;
  // Under --bench: a benchmark's samples now against the baseline, and which run that is.
  std::function<HtmlBenchVerdict(std::string_view name, std::span<const double> now)> compare_bench;
  std::string baseline_described;
};

// The document of the page's element "history-data", inert like the run data. `data.facts.history`
// must be set.
std::string html_history_json(const HtmlRunData& data);

}  // namespace runner
