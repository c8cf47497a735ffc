// The child side of process isolation: the program re-run for one test.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "runner/core/descriptor.h"
#include "runner/core/run_options.h"
#include "runner/core/settings.h"

namespace runner {

// Set by the parent for its children only; never shown to users.
namespace setting {
inline constexpr std::string_view kIsolatedTest = "ITEST_ISOLATED_CHILD_TEST";
inline constexpr std::string_view kIsolatedRecord = "ITEST_ISOLATED_CHILD_RECORD";
inline constexpr std::string_view kIsolatedHintShown = "ITEST_ISOLATED_CHILD_HINT_SHOWN";
}  // namespace setting

struct IsolatedChildRequest {
  std::string test_name;
  std::string record_path;
  bool backtrace_hint_shown = false;
};

// Present when this process is the child of an isolated run; the request's
// settings are then removed from the process environment.
std::optional<IsolatedChildRequest> take_isolated_child_request(const Environment& env);

// Runs the one test on a worker thread named after it, its output written
// straight to standard output and error as it is printed, then leaves the
// record for the parent and ends the process.
[[noreturn]] void run_isolated_child(const RunOptions& options, std::span<const TestDescriptor> tests,
                                     const IsolatedChildRequest& request);

}  // namespace runner
