// Runs a child process with piped standard streams and collects its output.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/os_error.h"

namespace platform {

struct Command {
  std::string program;
  std::vector<std::string> args;  // each arrives in the child as one argument
  // Added to (or replacing) the inherited environment, for the child only.
  std::vector<std::pair<std::string, std::string>> env_overrides;
  std::optional<std::string> stdin_bytes;  // none: the child's input is closed at once

  Command& arg(std::string a) {
    args.push_back(std::move(a));
    return *this;
  }
  Command& env(std::string name, std::string value) {
    env_overrides.emplace_back(std::move(name), std::move(value));
    return *this;
  }
};

struct RunResult {
  std::uint32_t exit_code = 0;
  std::string stdout_bytes;
  std::string stderr_bytes;
  bool success() const { return exit_code == 0; }
};

// Starts the child with three pipes; a writer thread feeds the input bytes
// and closes the input (write errors ignored), two reader threads drain the
// outputs from before any waiting; then waits for the writer, the child and
// the readers. A failed read counts as empty output. All helper threads are
// joined before returning. Errors: the child could not be started or waited for.
Result<RunResult> run_and_collect(const Command& command);

}  // namespace platform
