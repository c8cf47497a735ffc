// Uniquely named temporary directories removed with their contents on release.
#pragma once

#include <string>

#include "platform/os_error.h"

namespace platform {

class TempDir {
 public:
  explicit TempDir(std::string path) : path_(std::move(path)) {}
  TempDir(TempDir&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }
  TempDir& operator=(TempDir&&) = delete;
  TempDir(const TempDir&) = delete;
  ~TempDir();  // removes the tree; errors are ignored

  // Absolute, without trailing separator, exactly as created.
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Creates "{base}/.tmpXXXXXX" (6 random ASCII letters or digits), where base
// is TEST_TMPDIR when a test engine sets it, else the system temp dir;
// exclusively, retrying on name clashes up to 65536 times; then fails with
// AlreadyExists "too many temporary files exist" naming the base directory.
// Mode 0700 on POSIX.
Result<TempDir> create_temp_dir();

// Creates the folder `path` (its parent must exist) as a temporary directory of this process,
// removed on release and on every way out of the program; refused once the program is ending.
Result<TempDir> create_named_temp_dir(const std::string& path);

// The system temporary directory, made absolute.
std::string system_temp_dir();

}  // namespace platform
