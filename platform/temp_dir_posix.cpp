/*
 * Finds the system temporary directory from TMPDIR, or /tmp when that is unset or empty.
 */
#include <cstdlib>
#include <filesystem>

#include "platform/temp_dir.h"

namespace platform {

std::string system_temp_dir() {
  const char* from_env = std::getenv("TMPDIR");
  std::string dir = from_env != nullptr && *from_env != '\0' ? from_env : "/tmp";
  if (dir.front() != '/') {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(dir, error);
    // Without a known working directory, the relative path stays as it is.
    if (!error) dir = absolute.string();
  }
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

}  // namespace platform
