// Single-step file-system operations that the portable parts of the platform
// layer (recursive directory creation, temporary directories) are built on.
#pragma once

#include <string>

#include "platform/os_error.h"

namespace platform::detail {

// Creates one directory (no parents); fails with AlreadyExists when the path
// exists. `owner_only` limits access to the current user where the system
// has such modes (POSIX 0700).
Result<Done> make_directory(const std::string& path, bool owner_only);
bool is_directory(const std::string& path);

}  // namespace platform::detail
