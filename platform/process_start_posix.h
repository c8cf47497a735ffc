// What run_and_collect does around a child, open to other ways of starting one (POSIX).
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/process.h"

namespace platform::detail {

// The child's ends of its pipes (error is output when the outputs are merged).
struct ChildEnds {
  int input = -1;
  int output = -1;
  int error = -1;
};

// Starts a child with the ends as its standard streams; the child must be a child of this
// process when it returns, so that it can be waited for.
using ChildStart = std::function<Result<pid_t>(const ChildEnds&)>;

// run_and_collect with `start` in place of the program's start: pipes, limits, the ending of
// the tree and the cleanup record are the same.
Result<RunResult> run_and_collect_started(const Command& command, const ChildStart& start);

// This process's environment with the command's overrides applied, as "NAME=value" entries.
std::vector<std::string> child_environment(const Command& command);

}  // namespace platform::detail
