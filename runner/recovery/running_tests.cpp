/*
 * Keeps one process-wide list of test names behind a mutex: a mark adds its name when made and
 * removes it when destroyed, and the interruption line is built from what is there at that moment.
 * The list holds views, so a name's characters must outlive its mark.
 */
#include "runner/recovery/running_tests.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace runner {

namespace {

struct Running {
  std::mutex mutex;
  std::vector<std::string_view> names;
};

// Never destroyed: an interruption may come while static destructors run.
Running& running() {
  static Running* const instance = new Running;
  return *instance;
}

}  // namespace

RunningTestMark::RunningTestMark(std::string_view name) : name_(name) {
  std::lock_guard lock(running().mutex);
  running().names.push_back(name_);
}

RunningTestMark::~RunningTestMark() {
  std::lock_guard lock(running().mutex);
  auto& names = running().names;
  // Removes one entry only, so a second running test of the same name stays listed.
  names.erase(std::find(names.begin(), names.end(), name_));
}

std::string interrupted_line(std::string_view interruption) {
  std::string line = "error: interrupted by " + std::string(interruption);
  std::lock_guard lock(running().mutex);
  if (running().names.empty()) return line + "; no test was running";
  std::vector<std::string_view> names = running().names;
  std::sort(names.begin(), names.end());
  line += "; tests still running: ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) line += ", ";
    line += names[i];
  }
  return line;
}

}  // namespace runner
