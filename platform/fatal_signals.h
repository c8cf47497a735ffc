// A last word for a process that a fault takes down.
#pragma once

#include <string>

namespace platform {

// How the process is about to end.
struct FatalEnding {
  // "signal 11 (SIGSEGV)", "exception 0xC0000005 (STATUS_ACCESS_VIOLATION)".
  std::string description;
  // The thread that runs the handler caused it (a fault of its own, or a signal this process
  // raised; POSIX cannot tell which of its threads sent one). False for a signal that another
  // process sent (`kill -SEGV`), which says nothing of what the thread that received it ran.
  bool caused_here = true;
};

// From now on `on_fatal` runs once, on the thread that meets the fault, when
// the process gets a fatal signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT)
// or, on Windows, an unhandled exception or abort. Afterwards the process dies
// of it as it would have without it (POSIX: the signal is raised again with its
// default action, also when it came from outside and no fault would recur).
// Call it before the threads that may fault start.
void on_fatal_signal(void (*on_fatal)(const FatalEnding& ending));

// Gives the calling thread a stack of its own for the handler (POSIX), so that
// it also runs after a stack overflow; kept until the thread ends.
void use_alternate_signal_stack();

}  // namespace platform
