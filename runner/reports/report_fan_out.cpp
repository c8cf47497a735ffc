#include "runner/reports/report_fan_out.h"

#include <mutex>

#include "runner/reports/report_files.h"

namespace runner {

template <class Operation>
IoError ReportFanOut::each(Operation operation) {
  std::lock_guard lock(report_writing_mutex());
  if (IoError error = operation(console_)) {
    console_failed_ = true;
    return error;
  }
  for (ReportFormatter* other : others_) {
    if (IoError error = operation(*other)) return error;
  }
  return {};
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
  std::lock_guard lock(report_writing_mutex());
  const IoError console_error = console_.run_started(test_count, shuffle_seed);
  if (console_error) console_failed_ = true;
  for (ReportFormatter* other : others_) {
    if (IoError error = other->run_started(test_count, shuffle_seed))
      return console_error ? console_error : error;
  }
  return console_error;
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
