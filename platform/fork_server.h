// A copy of this process, made at the start of a run, that starts children as copies of itself:
// such a child skips the program's start (exec, static initialisers, what `main` does before the
// run), so what it costs does not grow with the program.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/os_error.h"
#include "platform/process.h"

namespace platform {

// Starts the server, which must happen while this process has no thread but the calling one
// (Linux, in a process that adopts orphaned descendants; elsewhere nothing starts). Returns
// nothing here, and in each child that the server starts returns the request that its parent
// sent for it. That child is a child of this process as run_and_collect makes one: its own
// process group, standard streams on the pipes, the command's environment and working folder,
// ended when this process ends, an empty signal mask and no ignored signal. The server obeys
// this process only, through a descriptor that nothing else holds, and ends with it.
std::optional<std::string> start_fork_server();

// Runs a child started by the server as run_and_collect runs a program, with the command's
// environment, working folder, input, merging, limits and grace (its program and arguments are
// not used): the child receives `request`. Nothing when no server runs (it could not start, has
// ended, or did not take or answer a request within seconds, when it is ended: a stopped
// server); the caller then starts the program instead. Safe from several threads at once.
std::optional<Result<RunResult>> run_forked_and_collect(const Command& command, std::string_view request);

}  // namespace platform
