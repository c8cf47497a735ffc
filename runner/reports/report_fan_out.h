// One report made of several: the console report and the report files. Each
// operation goes to the console report first, then to the others in order,
// under the report writing lock (see report_files.h).
#pragma once

#include <vector>

#include "runner/core/events.h"

namespace runner {

class ReportFanOut final : public ReportFormatter {
 public:
  // Every event goes to the console report first, then to the others in order.
  ReportFanOut(ReportFormatter& console, std::vector<ReportFormatter*> others)
      : console_(console), others_(std::move(others)) {}

  IoError listing_started() override;
  IoError test_listed(const TestDescriptor& test, std::string_view kind) override;
  IoError listing_finished(const ListingSummary& summary) override;

  IoError run_started(std::uint64_t test_count, std::optional<std::uint64_t> shuffle_seed) override;
  IoError test_started(const TestDescriptor& test) override;
  IoError test_still_running(const TestDescriptor& test) override;
  IoError test_finished(const TestDescriptor& test, const TestOutcome& outcome,
                        std::optional<Duration> exec_time, std::string_view captured,
                        const RunSummary& before) override;
  IoError run_finished(const RunSummary& summary) override;

  // True once an event could not be written to the console report.
  bool console_failed() const { return console_failed_; }

 private:
  // Calls `operation` on every report; stops at the first error, or with `past_console_error`
  // goes on to the others after the console's and returns that one.
  template <class Operation>
  IoError each(Operation operation, bool past_console_error = false);

  ReportFormatter& console_;
  std::vector<ReportFormatter*> others_;
  bool console_failed_ = false;
};

}  // namespace runner
