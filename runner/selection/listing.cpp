#include "runner/selection/listing.h"

#include <memory>
#include <string_view>
#include <system_error>

#include "runner/reports/log_file.h"
#include "runner/reports/log_lines.h"
#include "runner/selection/selection.h"

namespace runner {

IoError list_selected_tests(const RunOptions& options, std::span<const TestDescriptor> tests,
                            ReportFormatter& writer) {
  std::unique_ptr<LogFile> log;
  if (options.log_path) {
    auto created = LogFile::create(*options.log_path);
    if (!created.ok()) return log_file_error(created.error().code, *options.log_path);
    log = std::move(created.value());
  }

  ListingSummary summary;
  if (IoError error = writer.listing_started()) return error;

  // Listing ignores benchmark mode and shuffling: entries keep registration order.
  for (const TestDescriptor& entry : select_tests(options, tests)) {
    const bool is_benchmark = entry.run.kind == RunFunction::Kind::Benchmark;
    const std::string_view kind = is_benchmark ? "benchmark" : "test";
    ++(is_benchmark ? summary.benchmarks : summary.tests);
    if (entry.ignore) ++summary.ignored;
    if (IoError error = writer.test_listed(entry, kind)) return error;
    if (log) {
      if (IoError error = log->write_line(listing_log_line(entry, kind))) return error;
    }
  }
  return writer.listing_finished(summary);
}

}  // namespace runner
