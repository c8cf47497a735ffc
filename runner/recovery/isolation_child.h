// The child side of process isolation: the program re-run for one test.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "runner/core/descriptor.h"
#include "runner/core/run_options.h"
#include "runner/core/settings.h"
#include "runner/core/test_completion.h"

namespace runner {

// Where the parent leaves the token of a child that it starts anew: beside the child's record,
// in the run's private records folder. The token reaches the child through its standard input
// and this file, never through its environment, so that a copy of that environment (with the
// token piped in as well) cannot pass as a request.
std::string isolated_child_token_path(const std::string& record_path);

struct IsolatedChildRequest {
  std::string test_name;
  std::string record_path;
  bool backtrace_hint_shown = false;
  // The child's standard input held the token that the parent left at the token path of its
  // record: only then does the child act.
  bool set_up_by_parent = false;
  // Where the test is among the registered ones, when the parent says (a forked child): the
  // child then finds it without comparing every registered name.
  std::optional<std::size_t> registered_index;
};

// The error line's text for a request that its parent did not set up.
std::string request_not_from_parent_message();

// Present when this process is the child of an isolated run; the request's
// settings are then removed from the process environment, standard input is
// read to its end for the token, and the token file is removed.
std::optional<IsolatedChildRequest> take_isolated_child_request(const Environment& env);

// Runs one test on a worker thread named after it and waits for its completion.
using RunOneTest = std::function<TestCompletion(const RunOptions& options, const TestDescriptor& test)>;

// Runs the one test through `run_test`, its output written straight to standard output and
// error as it is printed, then leaves the record for the parent and ends the process.
[[noreturn]] void run_isolated_child(const RunOptions& options, std::span<const TestDescriptor> tests,
                                     const IsolatedChildRequest& request, const RunOneTest& run_test);

}  // namespace runner
