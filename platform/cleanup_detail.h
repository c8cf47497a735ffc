// Registration in the process-wide cleanup record, for the process and temporary-directory
// implementations.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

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

// Ends every descendant of this process that is still running (POSIX; nothing on Windows).
void end_descendants();

void register_temp_dir(const std::string& path);
// Removes the tree, then drops it from the record. Removals are serialised: two recursive
// removals of one tree at once (its owner's and a way out's) can each stop at an entry that
// the other removed, and leave the tree behind.
void remove_temp_dir(const std::string& path);

// An interrupted program ends from the thread that handles the interruption. Once it has
// begun, every other thread that would write standard output or error or leave the program
// waits for good, so that nothing is printed after what was printed and the program ends
// the way the interruption says.
void begin_interruption();
void wait_if_interrupted();

}  // namespace platform::detail
