// What went wrong in a failed test, read back from what the runner printed about it: for the
// reports that show one line per failure (the JUnit file, the run history).
#pragma once

#include <string_view>

namespace runner {

std::string_view first_line(std::string_view text);

// What the runner printed last about a test's failure, and its message.
struct FailureReport {
  std::string_view report;
  std::string_view message;
};

// The last failure report in what a test printed, to the end: a panic report
// ("thread '{name}' ({id}) panicked at …:" and the message on the next line)
// or a returned failure ("Error: {message}").
FailureReport last_failure_report(std::string_view captured);

}  // namespace runner
