// File operations the suite and the runner need.
#pragma once

#include <string>
#include <string_view>

#include <memory>

#include "platform/os_error.h"
#include "platform/output_stream.h"

namespace platform {

// The platform's path separator and executable suffix.
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
inline constexpr std::string_view kExeSuffix = ".exe";
#else
inline constexpr char kPathSeparator = '/';
inline constexpr std::string_view kExeSuffix = "";
#endif

std::string join_path(std::string_view dir, std::string_view name);

// Creates a directory and any missing parents; succeeds when it exists.
Result<Done> create_dir_all(const std::string& path);
// Creates or truncates a file and writes all bytes.
Result<Done> write_file(const std::string& path, std::string_view bytes);
bool path_exists(const std::string& path);
bool is_regular_file(const std::string& path);
bool is_directory(const std::string& path);
// The path from the root, resolved against the current directory and with "." and ".." taken
// out, so that a later change of directory (a test's chdir) cannot send it elsewhere, and two
// spellings of one path compare equal. Unchanged when it cannot be resolved.
std::string absolute_path(const std::string& path);

// Removes a tree, clearing read-only attributes on Windows; errors ignored.
void remove_tree(const std::string& path);

}  // namespace platform

namespace platform {

// Creates (or empties) a file for writing; every write reports its error.
Result<std::unique_ptr<OutputStream>> open_output_file(const std::string& path);

}  // namespace platform
