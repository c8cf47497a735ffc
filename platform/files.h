// File operations the suite and the runner need.
#pragma once

#include <cstdint>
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

// The file a path leads to when its last component is a symbolic link: the link's target, and
// its target's when that is a link too, from the root; the path from the root when it is no
// link. A target that does not exist yet is where the link would create it.
std::string followed_link_path(const std::string& path);
bool is_symbolic_link(const std::string& path);

// What tells two paths to one file apart whatever their spelling (a link to the folder, another
// case on Windows, a drive letter): the device and number of the file the path leads to (on
// Windows its volume and file ID), or for a file not made yet its folder's and its own name (on
// Windows without case). A path whose folder cannot be found is known by its spelling alone.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t number = 0;
  std::string name;
  bool operator==(const FileIdentity&) const = default;
};
FileIdentity file_identity(const std::string& path);

// Removes a tree, clearing read-only attributes on Windows; errors ignored.
void remove_tree(const std::string& path);

}  // namespace platform

namespace platform {

// Creates (or empties) a file for writing; every write reports its error.
Result<std::unique_ptr<OutputStream>> open_output_file(const std::string& path);

}  // namespace platform
