// What the run history adds to the HTML report: each test's latest outcomes and durations, the
// tests that both passed and failed under one run label, and each benchmark against an earlier
// run. The page draws them with a script and stylesheet of their own, so that a page without
// the history stays as it was.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "runner/history/history_store.h"
#include "runner/reports/formatters/html_data.h"

namespace runner {

// The outcomes a test's strip shows, this run's included.
inline constexpr std::size_t kHtmlHistoryRuns = 20;

struct HtmlHistory {
  std::optional<std::string> label;  // this run's
  // Each test's results in the recorded runs, at most kHtmlHistoryRuns - 1, newest first.
  history::RecentResults earlier;
  // Under --bench: each benchmark's samples in the run it is compared with, and which run that is.
  std::optional<std::map<std::string, std::vector<double>>> bench_baseline;
  std::string baseline_described;
};

// The document of the page's element "history-data", inert like the run data. `data.facts.history`
// must be set.
std::string html_history_json(const HtmlRunData& data);

}  // namespace runner
