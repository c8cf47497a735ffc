// The HTML report: one page that stands alone (no network), showing the run's
// summary, a timeline of test attempts per worker, every test in a sortable
// table, the failures with their output, the slowest and flaky tests and the
// benchmarks. The page is written when the run finishes; of each test's
// output it keeps only a bounded head (HtmlOutputBudget).
#pragma once

#include "platform/output_stream.h"
#include "runner/core/events.h"
#include "runner/reports/formatters/html_data.h"
#include "runner/reports/formatters/run_only_formatter.h"

namespace runner {

class HtmlFormatter final : public RunOnlyFormatter {
 public:
  // The timeline places tests by the run's timing of them.
  HtmlFormatter(platform::OutputStream& out, bool show_output, HtmlRunFacts facts);

  IoError run_started(std::uint64_t test_count, std::optional<std::uint64_t> shuffle_seed) override;
  IoError test_started(const TestDescriptor& test) override;
  IoError test_finished(const TestDescriptor& test, const TestOutcome& outcome,
                        std::optional<Duration> exec_time, std::string_view captured,
                        const RunSummary& before) override;
  IoError run_finished(const RunSummary& summary) override;

 private:
  // The lowest lane free now, taken until the test finishes.
  std::size_t take_lane();

  struct Running {
    std::string name;
    std::size_t lane;
    std::size_t taken_up;
  };

  platform::OutputStream& out_;
  bool show_output_;
  Duration latest_end_{0};  // of the results so far, from the run's start
  HtmlRunData data_;
  std::vector<Running> running_;
  std::vector<bool> lane_busy_;
  std::size_t taken_up_ = 0;  // tests started or reported so far
  HtmlOutputBudget output_budget_;
};

}  // namespace runner
