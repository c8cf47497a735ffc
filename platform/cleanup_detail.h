// Registration in the process-wide cleanup record, for the process and temporary-directory
// implementations.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/os_error.h"

namespace platform::detail {

// Keeps a running child in the record for its lifetime. `end_tree` ends the child and what it
// started; it may be called from any thread, and must stay valid until the registration is gone
// (drop the registration before releasing the child's process id or handle).
class ChildRegistration {
 public:
  explicit ChildRegistration(std::function<void()> end_tree);
  ~ChildRegistration();
  ChildRegistration(const ChildRegistration&) = delete;
  ChildRegistration& operator=(const ChildRegistration&) = delete;

 private:
  std::uint64_t id_;
};

// Ends every descendant of this process that is still running (POSIX). Windows: waits for a
// child being started to be in its job, and from then on every start fails.
void end_descendants();

// Makes a temporary directory through `make` and registers it, unless the program is closing:
// then nothing is made and the result is an error.
Result<Done> make_temp_dir(const std::string& path, const std::function<Result<Done>()>& make);
// Makes a temporary file through `make`, which gives its path, and registers it, unless the
// program is closing: then nothing is made and the result is an error. Made and registered under
// one lock, a file (a report written under a temporary name) cannot appear unrecorded while a
// way out removes what the record holds. It is removed on every way out until it is forgotten;
// forget it once it has been moved into place.
Result<std::string> make_temp_file(const std::function<Result<std::string>()>& make);
void forget_temp_path(const std::string& path);
// Removes the tree, then drops it from the record. Removals are serialised and go past errors,
// again until the tree is gone: two removals of one tree at once (its owner's and a way out's)
// could each stop at an entry that the other removed, and leave the tree behind.
void remove_temp_dir(const std::string& path);

// The guardian of start_guardian, which ending every descendant must spare.
bool is_guardian(std::uint64_t pid);
// '+' registers `path` with the guardian, '-' drops it; only from the process it guards.
void tell_guardian(char what, const std::string& path);

// An interrupted program ends from the thread that handles the interruption. Once it has
// begun, every other thread that would write standard output or error or leave the program
// waits for good, so that nothing is printed after what was printed and the program ends
// the way the interruption says.
void begin_interruption();
void wait_if_interrupted();

}  // namespace platform::detail
