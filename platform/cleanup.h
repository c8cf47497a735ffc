// One process-wide record of what the run made and must undo: children started by
// run_and_collect and temporary directories made by create_temp_dir are registered when made
// and dropped when gone, so that every way out of the program can end and remove what is left.
// Only the process that made an entry acts on it: a process forked from this one inherits the
// record, but not the children or the directories.
#pragma once

#include <cstdint>

namespace platform {

// Ends every registered child with the processes it started, then every other descendant of
// this process (POSIX), and removes every registered temporary directory. Safe from any thread and
// idempotent; a child registered afterwards is ended as soon as it is registered (Windows: no
// child starts afterwards), so that nothing new outlives a program that is closing.
void end_all_children_and_remove_temp_dirs();

// Linux: from now on this process adopts every descendant that loses its parent, so that one
// that left its process group (setsid) or was left behind by a child that ended is still ended
// by end_all_children_and_remove_temp_dirs, which ends every descendant of the process. Other
// systems: nothing (Windows job objects already hold a child's descendants).
void adopt_orphaned_descendants();

// Linux: starts a small guardian process, which must happen while this process has no thread but
// the calling one. Every process that this one starts from then on carries a mark in its
// environment (ITEST_RUN_MARK); when this process ends, however it ends (SIGKILL too), the
// guardian kills every process that still carries the mark and removes the temporary
// directories and files still registered. Windows: nothing (the job object ends the children).
void start_guardian();

// Children started while an owner tag is set on the calling thread carry that tag (threads
// started through the runner's capturing-thread helper inherit it), so that the children of
// one test can be ended without touching the others.
class ChildOwnerScope {
 public:
  explicit ChildOwnerScope(std::uint64_t tag);
  ~ChildOwnerScope();
  ChildOwnerScope(const ChildOwnerScope&) = delete;
  ChildOwnerScope& operator=(const ChildOwnerScope&) = delete;

 private:
  std::uint64_t previous_;
};

std::uint64_t current_child_owner();  // 0 when none

// Ends the registered children that carry `tag`, with the processes they started.
void end_children_of(std::uint64_t tag);

}  // namespace platform
