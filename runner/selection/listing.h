// `--list`: prints the selected tests through a report instead of running them.
#pragma once

#include <functional>
#include <span>
#include <string_view>

#include "runner/core/descriptor.h"
#include "runner/core/events.h"
#include "runner/core/run_options.h"

namespace runner {

// Given every entry listed, after the writer: its kind is "test" or "benchmark".
using ListedEntry = std::function<IoError(const TestDescriptor& entry, std::string_view kind)>;

// Lists the selected entries in registration order through `writer` (chosen by the caller for
// the output format) and `also_listed` when given (the log file). Stops at the first error.
IoError list_selected_tests(const RunOptions& options, std::span<const TestDescriptor> tests,
                            ReportFormatter& writer, const ListedEntry& also_listed = {});

}  // namespace runner
