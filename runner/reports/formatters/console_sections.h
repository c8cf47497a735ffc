// The closing texts both console reports share: a section listing tests with
// their captured output, and the summary line.
#pragma once

#include <string_view>
#include <vector>

#include "runner/core/events.h"
#include "runner/reports/formatters/console_writer.h"

namespace runner {

// "\n{title}:\n", the output blocks of the entries that printed something
// (in arrival order), "\n{title}:\n" again, then the names sorted byte-wise.
IoError write_section(ConsoleWriter& out, std::string_view title, const std::vector<CapturedTest>& entries);

// "\ntest result: ok. 3 passed; 0 failed; ...; finished in 0.52s\n\n".
IoError write_summary_line(ConsoleWriter& out, const RunSummary& summary);

}  // namespace runner
