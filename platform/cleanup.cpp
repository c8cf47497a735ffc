#include "platform/cleanup.h"

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/cleanup_detail.h"
#include "platform/files.h"
#include "platform/process_ids.h"

namespace platform {

namespace {

// A process that a test forks inherits the record: each entry names the process that made it,
// and only that process ends or removes it.
struct LiveChild {
  std::uint64_t owner;
  std::uint64_t maker_process;
  std::function<void()> end_tree;
};

bool made_here(std::uint64_t maker_process) {
  return maker_process == current_process_id();
}

class Record {
 public:
  std::uint64_t add_child(std::uint64_t owner, std::function<void()> end_tree) {
    std::lock_guard lock(mutex_);
    if (closing_) end_tree();
    const std::uint64_t id = ++last_id_;
    children_.emplace(id, LiveChild{owner, current_process_id(), std::move(end_tree)});
    return id;
  }
  void drop_child(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    children_.erase(id);
  }
  // Made under the lock, so that nothing is made once the program is closing: a folder made
  // after the way out collected the record's would outlive the program.
  Result<Done> make_dir(const std::string& path, const std::function<Result<Done>()>& make) {
    std::lock_guard lock(mutex_);
    if (closing_) return OsError{0, ErrorKind::Other, "the program is ending", path};
    Result<Done> made = make();
    if (made.ok()) add_path(path);
    return made;
  }
  Result<std::string> make_file(const std::function<Result<std::string>()>& make) {
    std::lock_guard lock(mutex_);
    if (closing_) return OsError{0, ErrorKind::Other, "the program is ending", ""};
    Result<std::string> made = make();
    if (made.ok()) add_path(made.value());
    return made;
  }
  void forget(const std::string& path) {
    std::lock_guard lock(mutex_);
    dirs_.erase(path);
    detail::tell_guardian('-', path);
  }
  void remove_dir(const std::string& path) {
    if (made_here(maker_of(path))) {
      std::lock_guard removing(removal_mutex_);
      remove_until_gone(path);
    }
    forget(path);
  }

  // Children are ended under the lock, so that none is released (and its id reused) meanwhile.
  void end_children(std::uint64_t owner) {
    std::lock_guard lock(mutex_);
    for (auto& [id, child] : children_) {
      if (child.owner == owner && made_here(child.maker_process)) child.end_tree();
    }
  }

  // The children first, so that none writes into a directory while it is removed.
  void end_all() {
    std::vector<std::string> dirs;
    {
      std::lock_guard lock(mutex_);
      closing_ = true;
      for (auto& [id, child] : children_) {
        if (made_here(child.maker_process)) child.end_tree();
      }
      detail::end_descendants();
      for (const auto& [dir, maker_process] : dirs_) {
        if (made_here(maker_process)) dirs.push_back(dir);
      }
    }
    std::lock_guard removing(removal_mutex_);
    for (const std::string& dir : dirs) remove_until_gone(dir);
  }

 private:
  // A process that was ended just before may still be writing into the tree for a moment, and
  // one of a run's own threads may still write there (it is stopped only at its next output):
  // what appears while the tree is removed is removed on the next pass.
  static void remove_until_gone(const std::string& path) {
    constexpr int kPasses = 50;
    for (int pass = 0; pass < kPasses; ++pass) {
      remove_tree(path);
      if (!path_exists(path)) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  // The caller holds the lock.
  void add_path(const std::string& path) {
    dirs_.insert_or_assign(path, current_process_id());
    detail::tell_guardian('+', path);
  }

  std::uint64_t maker_of(const std::string& path) {
    std::lock_guard lock(mutex_);
    const auto found = dirs_.find(path);
    return found == dirs_.end() ? current_process_id() : found->second;
  }

  std::mutex mutex_;
  std::mutex removal_mutex_;
  bool closing_ = false;
  std::uint64_t last_id_ = 0;
  std::map<std::uint64_t, LiveChild> children_;
  std::map<std::string, std::uint64_t> dirs_;  // directory or file, the process that made it
};

// Never destroyed: a way out may run while static destructors do, or on a thread that
// outlives them.
Record& record() {
  static Record* const instance = new Record;
  return *instance;
}

thread_local std::uint64_t child_owner = 0;

std::atomic<bool> interrupted{false};
std::atomic<std::thread::id> interrupting_thread{};

}  // namespace

void end_all_children_and_remove_temp_dirs() {
  detail::wait_if_interrupted();
  record().end_all();
}

ChildOwnerScope::ChildOwnerScope(std::uint64_t tag) : previous_(child_owner) {
  child_owner = tag;
}

ChildOwnerScope::~ChildOwnerScope() {
  child_owner = previous_;
}

std::uint64_t current_child_owner() {
  return child_owner;
}

void end_children_of(std::uint64_t tag) {
  record().end_children(tag);
}

namespace detail {

ChildRegistration::ChildRegistration(std::function<void()> end_tree)
    : id_(record().add_child(current_child_owner(), std::move(end_tree))) {}

ChildRegistration::~ChildRegistration() {
  record().drop_child(id_);
}

Result<Done> make_temp_dir(const std::string& path, const std::function<Result<Done>()>& make) {
  return record().make_dir(path, make);
}

Result<std::string> make_temp_file(const std::function<Result<std::string>()>& make) {
  return record().make_file(make);
}

void forget_temp_path(const std::string& path) {
  record().forget(path);
}

void remove_temp_dir(const std::string& path) {
  record().remove_dir(path);
}

void begin_interruption() {
  interrupting_thread = std::this_thread::get_id();
  interrupted = true;
}

void wait_if_interrupted() {
  if (!interrupted.load(std::memory_order_relaxed) ||
      interrupting_thread.load() == std::this_thread::get_id())
    return;
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

}  // namespace detail

}  // namespace platform
