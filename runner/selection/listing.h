// `--list`: prints the selected tests through a report instead of running them.
#pragma once

#include <span>

#include "runner/core/descriptor.h"
#include "runner/core/events.h"
#include "runner/core/run_options.h"

namespace runner {

// Lists the selected entries in registration order through `writer` (chosen
// by the caller for the output format) and, with a log path, into the log
// file. Stops at the first error: a log file that cannot be created is
// reported before the writer is called at all.
IoError list_selected_tests(const RunOptions& options, std::span<const TestDescriptor> tests,
                            ReportFormatter& writer);

}  // namespace runner
