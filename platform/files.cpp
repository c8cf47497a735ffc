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
  std::size_t end = path.size();
  while (end > 0 && is_separator(path[end - 1])) --end;
  while (end > 0 && !is_separator(path[end - 1])) --end;
  while (end > 0 && is_separator(path[end - 1])) --end;
  return path.substr(0, end);
}

}  // namespace

std::string join_path(std::string_view dir, std::string_view name) {
  std::string joined(dir);
  if (!joined.empty() && !is_separator(joined.back())) joined += kPathSeparator;
  joined += name;
  return joined;
}

bool is_directory(const std::string& path) {
  return detail::is_directory(path);
}

// Through UTF-8 paths, which every path here is, whatever the system's code page.
std::string absolute_path(const std::string& path) {
  if (path.empty()) return path;
  std::error_code error;
  const std::filesystem::path absolute =
      std::filesystem::absolute(std::filesystem::path(std::u8string(path.begin(), path.end())), error);
  if (error) return path;
  const std::u8string text = absolute.lexically_normal().u8string();
  return std::string(text.begin(), text.end());
}

Result<Done> create_dir_all(const std::string& path) {
  if (path.empty() || detail::is_directory(path)) return Done{};
  Result<Done> made = detail::make_directory(path, false);
  if (made.ok()) return made;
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
