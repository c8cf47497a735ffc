/*
 * Handles paths as UTF-8 text for both systems, leaving what differs between them to the functions
 * in detail. Links are followed one hop at a time on absolute, normalized paths, and file_identity
 * builds on that so that different spellings of one place can be compared, even before a file
 * exists there. Most failures of the path queries fall back to a plain answer; directory creation
 * reports its errors.
 */
#include "platform/files.h"

#include <filesystem>
#include <system_error>

#include "platform/files_detail.h"

namespace platform {

namespace {

bool is_separator(char c) {
#ifdef _WIN32
  return c == '\\' || c == '/';
#else
  return c == '/';
#endif
}

// Everything before the last component, without trailing separators; empty
// when there is no parent to create.
std::string parent_of(const std::string& path) {
  // The three loops drop trailing separators, then the last component, then the separators before
  // it: "a/b//" becomes "a/b", "a/" and finally "a". Both "a" and "/a" end up empty.
  std::size_t end = path.size();
  while (end > 0 && is_separator(path[end - 1])) --end;
  while (end > 0 && !is_separator(path[end - 1])) --end;
  while (end > 0 && is_separator(path[end - 1])) --end;
  return path.substr(0, end);
}

// Through UTF-8 paths, which every path here is, whatever the system's code page.
std::filesystem::path utf8_path(const std::string& path) {
  return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

std::string utf8_text(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace

std::string join_path(std::string_view dir, std::string_view name) {
  std::string joined(dir);
  // An empty dir gets no separator, so that the result stays relative instead of starting at the
  // root.
  if (!joined.empty() && !is_separator(joined.back())) joined += kPathSeparator;
  joined += name;
  return joined;
}

bool is_directory(const std::string& path) {
  return detail::is_directory(path);
}

std::string absolute_path(const std::string& path) {
  if (path.empty()) return path;
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(utf8_path(path), error);
  if (error) return path;
  // Normalizing works on the text alone: "a/../b" becomes "b" without looking whether "a" is a
  // link.
  return utf8_text(absolute.lexically_normal());
}

bool is_symbolic_link(const std::string& path) {
  std::error_code error;
  // symlink_status looks at the link itself, not its target; a path that cannot be examined counts
  // as no link.
  return std::filesystem::is_symlink(std::filesystem::symlink_status(utf8_path(path), error));
}

std::string followed_link_path(const std::string& path) {
  std::filesystem::path current = utf8_path(absolute_path(path));
  // As many links in a row as the system itself follows before it calls it a loop.
  for (int hop = 0; hop < 40 && is_symbolic_link(utf8_text(current)); ++hop) {
    std::error_code error;
    const std::filesystem::path target = std::filesystem::read_symlink(current, error);
    if (error) break;
    // A relative target counts from the link's own directory: "/a/b/link" pointing to "../c" leads
    // to "/a/c".
    current = (target.is_absolute() ? target : current.parent_path() / target).lexically_normal();
  }
  return utf8_text(current);
}

FileIdentity file_identity(const std::string& path) {
  const std::string followed = followed_link_path(path);
  FileIdentity identity;
  if (detail::existing_file_identity(followed, identity)) return identity;
  const std::filesystem::path place = utf8_path(followed);
  // For a file that does not exist yet, the identity of its directory plus its name stands in.
  // When the directory has none either, the path text itself has to tell places apart.
  if (detail::existing_file_identity(utf8_text(place.parent_path()), identity)) {
    identity.name = detail::compared_name(utf8_text(place.filename()));
    return identity;
  }
  return FileIdentity{0, 0, followed};
}

Result<Done> create_dir_all(const std::string& path) {
  if (path.empty() || detail::is_directory(path)) return Done{};
  Result<Done> made = detail::make_directory(path, false);
  if (made.ok()) return made;
  // Only a missing parent is worth the recursion. For "a/b/c" with just "a" present, the first
  // attempt fails, the call for "a/b" succeeds, and "a/b/c" is tried again.
  if (made.error().kind == ErrorKind::NotFound) {
    const std::string parent = parent_of(path);
    if (!parent.empty() && parent != path) {
      Result<Done> parent_made = create_dir_all(parent);
      if (!parent_made.ok()) return parent_made;
      made = detail::make_directory(path, false);
      if (made.ok()) return made;
    }
  }
  // Another thread or process may have created it in the meantime.
  if (made.error().kind == ErrorKind::AlreadyExists && detail::is_directory(path)) return Done{};
  return made;
}

}  // namespace platform
