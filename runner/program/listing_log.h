// `--list` with the log file: the listing of the selection stage, each entry also written as a
// line into the --logfile file.
#pragma once

#include <span>

#include "runner/core/descriptor.h"
#include "runner/core/events.h"
#include "runner/core/run_options.h"

namespace runner {

// Lists the selected entries through `writer` and, with a log path, into the log file. A log
// file that cannot be created is reported before the writer is called at all.
IoError list_tests(const RunOptions& options, std::span<const TestDescriptor> tests, ReportFormatter& writer);

}  // namespace runner
