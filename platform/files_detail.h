// Single-step file-system operations that the portable parts of the platform
// layer (recursive directory creation, temporary directories) are built on.
#pragma once

#include <string>

#include "platform/files.h"
#include "platform/os_error.h"

namespace platform::detail {

// Creates one directory (no parents); fails with AlreadyExists when the path
// exists. `owner_only` limits access to the current user where the system
// has such modes (POSIX 0700).
Result<Done> make_directory(const std::string& path, bool owner_only);
bool is_directory(const std::string& path);

// The device and number of the file at `path` (links followed); false when there is none.
bool existing_file_identity(const std::string& path, FileIdentity& identity);
// A file name as the system compares names: folded to one case where names ignore case.
std::string compared_name(const std::string& name);

}  // namespace platform::detail
