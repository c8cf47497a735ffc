// Process-wide signal dispositions.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace platform {

// A write into a closed pipe must fail with an error, not kill the process:
// the runner writes into children's pipes and into a standard output that a
// reader may close early.
void ignore_broken_pipe_signal();

// The line written on standard error when the program is interrupted, given the name of what
// interrupted it ("SIGINT", "Ctrl-C", ...). Called once, on a thread of its own.
using LastWords = std::function<std::string(std::string_view interruption)>;

// From now on an interruption (SIGINT, SIGTERM, SIGHUP on POSIX; Ctrl-C, Ctrl-Break and the
// closing of the console on Windows) ends the program cleanly: the children and temporary
// directories in the cleanup record are ended and removed, the line from `last_words` is written
// on standard error, and the program dies of the same signal (POSIX) or exits with
// STATUS_CONTROL_C_EXIT (Windows), as a shell expects of an interrupted program. A second
// interruption meanwhile ends it at once. POSIX: call before any other thread starts, so that
// every thread inherits the blocked signals and one thread of ours waits for them.
void end_cleanly_on_interrupt(LastWords last_words);

}  // namespace platform
