// The default report: one line per test, closing sections and a summary line.
#pragma once

#include <cstddef>
#include <optional>

#include "platform/output_stream.h"
#include "runner/core/events.h"
#include "runner/core/report_thresholds.h"
#include "runner/reports/formatters/console_options.h"
#include "runner/reports/formatters/console_writer.h"
#include "runner/reports/formatters/test_heading.h"

namespace runner {

// Keeps no record of the tests it has reported: the lists for the closing sections arrive with the
// RunSummary. The settings are copied from the options once, so the choice of who writes the
// heading, test_started() or test_finished(), holds for the whole run.
class PrettyFormatter final : public ReportFormatter {
 public:
  PrettyFormatter(platform::Terminal& out, const ConsoleOptions& options)
      : out_(out, options.use_color),
        use_color_(options.use_color),
        multithreaded_(options.multithreaded),
        padding_{options.name_width, options.benchmark_mode},
        report_thresholds_(options.report_thresholds),
        show_output_(options.show_output) {}

  IoError listing_started() override { return {}; }
  IoError test_listed(const TestDescriptor& test, std::string_view kind) override;
  IoError listing_finished(const ListingSummary& summary) override;

  IoError run_started(std::uint64_t test_count, std::optional<std::uint64_t> shuffle_seed) override;
  IoError test_started(const TestDescriptor& test) override;
  IoError test_still_running(const TestDescriptor& test) override;
  IoError test_finished(const TestDescriptor& test, const TestOutcome& outcome,
                        std::optional<Duration> exec_time, std::string_view captured,
                        const RunSummary& before) override;
  IoError run_finished(const RunSummary& summary) override;

 private:
  IoError write_result(const TestOutcome& outcome);
  IoError write_exec_time(const TestDescriptor& test, Duration exec_time);

  ConsoleWriter out_;
  // Lets write_exec_time() skip the threshold checks when the writer would not show their color.
  bool use_color_;
  bool multithreaded_;
  // Handed to test_heading() with each test, so headings share one name width.
  NamePadding padding_;
  // Empty means that no times are printed. write_exec_time() reads it unchecked, so test it before
  // calling.
  std::optional<ReportThresholds> report_thresholds_;
  // Governs only the section of successes; failures are reported either way.
  bool show_output_;
};

}  // namespace runner
