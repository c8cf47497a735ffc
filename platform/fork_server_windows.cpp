#include "platform/fork_server.h"

// Windows cannot copy a process: every child starts the program.
namespace platform {

std::optional<std::string> start_fork_server() {
  return std::nullopt;
}

std::optional<Result<RunResult>> run_forked_and_collect(const Command&, std::string_view) {
  return std::nullopt;
}

}  // namespace platform
