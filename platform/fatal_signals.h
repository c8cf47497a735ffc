// A last word for a process that a fault takes down.
#pragma once

#include <string>

namespace platform {

// From now on `on_fatal` runs once, on the thread that meets the fault, when
// the process gets a fatal signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT)
// or, on Windows, an unhandled exception or abort. It is given how the process
// ends ("signal 11 (SIGSEGV)", "exception 0xC0000005 (STATUS_ACCESS_VIOLATION)");
// afterwards the process ends as it would have without it. Call it before the
// threads that may fault start.
void on_fatal_signal(void (*on_fatal)(const std::string& ending));

// Gives the calling thread a stack of its own for the handler (POSIX), so that
// it also runs after a stack overflow; kept until the thread ends.
void use_alternate_signal_stack();

}  // namespace platform
