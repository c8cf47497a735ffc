// The plain lines the log file (--logfile) receives: one per result during a
// run, one per listed entry during a listing.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "runner/core/events.h"

namespace runner {

// "{result text} {name}", " <{duration}>" when timed, then "\n";
// for example "ok stdin_body_accepted <0.052s>\n".
std::string run_log_line(const TestDescriptor& test, const TestOutcome& outcome,
                         std::optional<Duration> exec_time);

// "{kind} {name}\n", for example "test stdin_body_accepted\n".
std::string listing_log_line(const TestDescriptor& test, std::string_view kind);

}  // namespace runner
