/*
 * Forwards a report event to the console report and then to the others, under one lock for the
 * whole event. The event methods differ only in the lambda they hand to each(), which holds the
 * order, the locking and the error rule. The first error goes back to the caller, and a console
 * error is also remembered in console_failed_.
 */
#include "runner/reports/report_fan_out.h"

#include <mutex>

#include "runner/reports/report_files.h"

namespace runner {

template <class Operation>
IoError ReportFanOut::each(Operation operation, bool past_console_error) {
  // Held across the whole loop, not per report, so that whoever waits for this mutex cannot cut in
  // between the console's write and the files'.
  std::lock_guard lock(report_writing_mutex());
  const IoError console_error = operation(console_);
  if (console_error) {
    // Set before the early return, so that both paths record it; nothing here clears it.
    console_failed_ = true;
    if (!past_console_error) return console_error;
  }
  for (ReportFormatter* other : others_) {
    // With `past_console_error`, a console error A followed by a file error B returns A, and the
    // reports after B's do not get the event.
    if (IoError error = operation(*other)) return console_error ? console_error : error;
  }
  return console_error;
}

IoError ReportFanOut::listing_started() {
  return each([](ReportFormatter& report) { return report.listing_started(); });
}

IoError ReportFanOut::test_listed(const TestDescriptor& test, std::string_view kind) {
  return each([&](ReportFormatter& report) { return report.test_listed(test, kind); });
}

IoError ReportFanOut::listing_finished(const ListingSummary& summary) {
  return each([&](ReportFormatter& report) { return report.listing_finished(summary); });
}

// The start reaches the files even when the console cannot take it: the run then stops at that
// error and completes them, and each still begins as its format does.
IoError ReportFanOut::run_started(std::uint64_t test_count, std::optional<std::uint64_t> shuffle_seed) {
  return each([&](ReportFormatter& report) { return report.run_started(test_count, shuffle_seed); },
              /*past_console_error=*/true);
}

IoError ReportFanOut::test_started(const TestDescriptor& test) {
  return each([&](ReportFormatter& report) { return report.test_started(test); });
}

IoError ReportFanOut::test_still_running(const TestDescriptor& test) {
  return each([&](ReportFormatter& report) { return report.test_still_running(test); });
}

IoError ReportFanOut::test_finished(const TestDescriptor& test, const TestOutcome& outcome,
                                    std::optional<Duration> exec_time, std::string_view captured,
                                    const RunSummary& before) {
  return each([&](ReportFormatter& report) {
    return report.test_finished(test, outcome, exec_time, captured, before);
  });
}

IoError ReportFanOut::run_finished(const RunSummary& summary) {
  return each([&](ReportFormatter& report) { return report.run_finished(summary); });
}

}  // namespace runner
