// The HTML report: one page that stands alone (no network), showing the run's
// summary, a timeline of test attempts per worker, every test in a sortable
// table, the failures with their output, the slowest and flaky tests and the
// benchmarks. The page is written when the run finishes; of each test's
// output it keeps only a bounded head (HtmlOutputBudget).
#pragma once

#include <functional>

#include "platform/output_stream.h"
#include "runner/core/events.h"
#include "runner/reports/formatters/html_data.h"
#include "runner/reports/formatters/run_only_formatter.h"

namespace runner {

class HtmlFormatter final : public RunOnlyFormatter {
 public:
  // Elapsed time on a steady clock; the timeline places tests by it.
  using Clock = std::function<Duration()>;

  HtmlFormatter(platform::OutputStream& out, bool show_output, HtmlRunFacts facts,
                Clock clock = steady_clock());

  IoError run_started(std::uint64_t test_count, std::optional<std::uint64_t> shuffle_seed) override;
  IoError test_started(const TestDescriptor& test) override;
  IoError test_finished(const TestDescriptor& test, const TestOutcome& outcome,
                        std::optional<Duration> exec_time, std::string_view captured,
                        const RunSummary& before) override;
  IoError run_finished(const RunSummary& summary) override;

 private:
  static Clock steady_clock();
  // The lowest lane free now, taken until the test finishes.
  std::size_t take_lane();

  struct Running {
    std::string name;
    Duration start;
    std::size_t lane;
    std::size_t taken_up;
  };

  platform::OutputStream& out_;
  bool show_output_;
  Clock clock_;
  Duration run_start_{0};
  HtmlRunData data_;
  std::vector<Running> running_;
  std::vector<bool> lane_busy_;
  std::size_t taken_up_ = 0;  // tests started or reported so far
  HtmlOutputBudget output_budget_;
};

}  // namespace runner
