// The compact report: one character per passing or ignored test, a line of
// its own for each failure, the same closing texts as the default report.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/output_stream.h"
#include "runner/core/events.h"
#include "runner/reports/formatters/console_options.h"
#include "runner/reports/formatters/console_writer.h"
#include "runner/reports/formatters/test_heading.h"

namespace runner {

class TerseFormatter final : public ReportFormatter {
 public:
  TerseFormatter(platform::Terminal& out, const ConsoleOptions& options)
      : out_(out, options.use_color),
        multithreaded_(options.multithreaded),
        padding_{options.name_width, options.benchmark_mode},
        show_output_(options.show_output) {}

  IoError listing_started() override { return {}; }
  IoError test_listed(const TestDescriptor& test, std::string_view kind) override;
  IoError listing_finished(const ListingSummary&) override { return {}; }

  IoError run_started(std::uint64_t test_count, std::optional<std::uint64_t> shuffle_seed) override;
  IoError test_started(const TestDescriptor& test) override;
  IoError test_still_running(const TestDescriptor& test) override;
  IoError test_finished(const TestDescriptor& test, const TestOutcome& outcome,
                        std::optional<Duration> exec_time, std::string_view captured,
                        const RunSummary& before) override;
  IoError run_finished(const RunSummary& summary) override;

 private:
  // Results on one line before its progress mark.
  static constexpr std::uint64_t kResultsPerLine = 87;

  IoError write_short_result(std::string_view mark, Color color);
  IoError write_progress_mark();
  IoError write_failed_line(const TestDescriptor& test);

  ConsoleWriter out_;
  bool multithreaded_;
  NamePadding padding_;
  bool show_output_;
  std::uint64_t reported_ = 0;
  std::uint64_t column_ = 0;
  std::uint64_t announced_ = 0;
};

}  // namespace runner
