/*
 * Adds a log file to the listing by handing the selection stage a callback that writes one line
 * per entry; without a log path the listing runs alone.
 */
#include "runner/program/listing_log.h"

#include <memory>

#include "runner/reports/log_file.h"
#include "runner/reports/log_lines.h"
#include "runner/selection/listing.h"

namespace runner {

IoError list_tests(const RunOptions& options, std::span<const TestDescriptor> tests,
                   ReportFormatter& writer) {
  if (!options.log_path) return list_selected_tests(options, tests, writer);
  auto created = LogFile::create(*options.log_path);
  if (!created.ok()) return log_file_error(created.error().code, *options.log_path);
  const std::unique_ptr<LogFile> log = std::move(created.value());
  // The callback borrows the log, which lives until the listing returns. Its write error goes back
  // to the listing code.
  return list_selected_tests(options, tests, writer, [&](const TestDescriptor& entry, std::string_view kind) {
    return log->write_line(listing_log_line(entry, kind));
  });
}

}  // namespace runner
