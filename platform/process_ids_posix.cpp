#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

#include "platform/process_ids.h"

namespace platform {

std::uint64_t current_process_id() {
  return static_cast<std::uint64_t>(::getpid());
}

// The state in /proc/ID/stat follows the parenthesised command name; 'Z' is a zombie.
bool process_is_running(std::uint64_t id) {
  if (::kill(static_cast<pid_t>(id), 0) != 0) return false;
  std::ifstream file("/proc/" + std::to_string(id) + "/stat");
  const std::string stat(std::istreambuf_iterator<char>(file), {});
  const std::size_t name_end = stat.rfind(") ");
  return name_end == std::string::npos || stat.compare(name_end + 2, 1, "Z") != 0;
}

}  // namespace platform
