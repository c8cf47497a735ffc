// Runs a child process with piped standard streams and collects its output.
#pragma once

#include <chrono>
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
  // The child's current directory (none: this process's); a relative program path is taken
  // from there.
  std::optional<std::string> working_directory;
  // The child's standard output and error share one pipe, so their bytes keep the order in
  // which they were written; everything is collected in RunResult::stdout_bytes.
  bool merge_output = false;
  // At this limit the child and every process it started (a process group on POSIX, a job
  // object on Windows) are ended, and the result has timed_out set.
  std::optional<std::chrono::milliseconds> time_limit;
  // At the time limit the child alone is first asked to end (SIGTERM; nothing on Windows) and
  // given this long to clean up after itself, before it is ended with what it started.
  std::optional<std::chrono::milliseconds> grace_at_time_limit;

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
  // The exit status when the child exited (Windows: the full 32-bit code). After a death by
  // signal N it is 128 + N, as shells show it, so that a crash never reads as status 0.
  std::uint32_t exit_code = 0;
  std::optional<int> signal;  // POSIX: the signal that ended the child
  bool timed_out = false;     // ended by this layer at Command::time_limit
  std::string stdout_bytes;
  std::string stderr_bytes;
  bool exited() const;   // ended by itself through exit (no signal, no time limit)
  bool crashed() const;  // POSIX: a signal; Windows: an NTSTATUS error code (>= 0xC0000000)
  // Crashed of its own fault or abort: POSIX: a signal that the system or abort() sends (SIGSEGV,
  // SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS), not one that ends it from outside (SIGKILL,
  // SIGTERM); Windows: as crashed().
  bool faulted() const;
  bool success() const { return exited() && exit_code == 0; }
};

// "ExitStatus(ExitStatus(N))" for an exit; "ExitStatus(signal: 11 (SIGSEGV))" for a signal death;
// on Windows an NTSTATUS error code as "ExitStatus(exception: 0xC0000005 (STATUS_ACCESS_VIOLATION))".
std::string describe_exit_status(const RunResult& run);
// How a crashed or ended child ended, for messages: "signal 11 (SIGSEGV)",
// "exception 0xC0000005 (STATUS_ACCESS_VIOLATION)", "status 3", "time limit".
std::string describe_ending(const RunResult& run);

// Starts the child with its pipes (its own process group on POSIX, its own job object on
// Windows, tied to this process so that it cannot outlive it); a writer thread feeds the input
// bytes and closes the input (write errors ignored), reader threads drain the outputs from before
// any waiting. Then waits for the child (ending its tree at the time limit), and for its pipes at
// most about one second more (a grandchild may hold them open) before ending what is left of the
// tree. A failed read counts as empty output. All helper threads are joined before returning.
// The child is in the process-wide cleanup record while it runs (see cleanup.h).
// Errors: the child could not be started or waited for.
Result<RunResult> run_and_collect(const Command& command);

}  // namespace platform
