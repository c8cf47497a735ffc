// Process-wide signal dispositions.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace platform {

// A write into a closed pipe must fail with an error, not kill the process:
// the runner writes into children's pipes and into a standard output that a
// reader may close early. Programs started afterwards still get the default
// action (POSIX: a handler that does nothing, which exec resets, not SIG_IGN).
void ignore_broken_pipe_signal();

// The line written on standard error when the program is interrupted, given the name of what
// interrupted it ("SIGINT", "Ctrl-C", ...); empty: nothing is written. Called once, on a thread
// of its own.
using LastWords = std::function<std::string(std::string_view interruption)>;

// From now on an interruption (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM on POSIX;
// Ctrl-C, Ctrl-Break and the closing of the console on Windows) ends the program cleanly:
// `last_words` runs while the other threads still run (it may complete files they write), then
// they are stopped at their next output, the children and temporary directories in the cleanup
// record are ended and removed, the line from `last_words` is written on standard error, and the
// program dies of the same signal (POSIX) or exits with STATUS_CONTROL_C_EXIT (Windows), as a
// shell expects of an interrupted program. A second interruption meanwhile ends it at once.
// POSIX: handlers wake a thread of ours through a pipe, so that no thread blocks a signal and
// every program started later begins with an empty mask; a signal that a test raises itself
// interrupts the run like one from outside.
void end_cleanly_on_interrupt(LastWords last_words);

}  // namespace platform
