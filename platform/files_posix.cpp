/*
 * Carries out the file operations through POSIX calls, with std::filesystem used to walk and
 * remove trees. Functions that return a Result turn a failing call into an error carrying the
 * caller's path, while the yes-or-no queries fold every failure of stat into false. Both writers
 * open through open_for_writing, so they create and truncate alike. They differ in the
 * descriptor's life: write_file closes it before returning, open_output_file hands it on with the
 * stream.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/fd_stream_posix.h"
#include "platform/files.h"
#include "platform/files_detail.h"

namespace platform {

namespace detail {

// The umask takes bits from the mode asked for: with umask 022, 0777 becomes 0755 while 0700 stays
// as it is.
Result<Done> make_directory(const std::string& path, bool owner_only) {
  if (::mkdir(path.c_str(), owner_only ? 0700 : 0777) != 0) return last_os_error(path);
  return Done{};
}

bool is_directory(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool existing_file_identity(const std::string& path, FileIdentity& identity) {
  struct stat info;
  // `identity` is written only once stat has succeeded, so a false return leaves the caller's
  // values as they were.
  if (::stat(path.c_str(), &info) != 0) return false;
  identity.device = static_cast<std::uint64_t>(info.st_dev);
  identity.number = static_cast<std::uint64_t>(info.st_ino);
  return true;
}

std::string compared_name(const std::string& name) {
  return name;
}

}  // namespace detail

namespace {

Result<int> open_for_writing(const std::string& path) {
  // Old content is gone as soon as the open succeeds, even when a later write fails. O_CLOEXEC
  // keeps the descriptor out of programs started by exec meanwhile.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return last_os_error(path);
  return fd;
}

}  // namespace

Result<Done> write_file(const std::string& path, std::string_view bytes) {
  Result<int> fd = open_for_writing(path);
  if (!fd.ok()) return fd.error();
  FdOutputStream stream(fd.value(), false);
  const std::error_code written = stream.write(bytes);
  // close() can report a delayed write error (for example on network file systems).
  const int closed = ::close(fd.value());
  // A write error takes precedence over one from close; the descriptor has been given to close
  // either way.
  if (written) return os_error_from_code(written.value(), path);
  if (closed != 0) return last_os_error(path);
  return Done{};
}

bool path_exists(const std::string& path) {
  struct stat info;
  // stat follows links, so a link whose target is missing counts as not existing.
  return ::stat(path.c_str(), &info) == 0;
}

bool is_regular_file(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Unlike std::filesystem::remove_all, goes on past an entry it cannot remove (or that another
// removal took first), so that one error does not leave the rest of the tree.
void remove_tree(const std::string& path) {
  std::error_code ignored;
  // symlink_status does not follow links: a link to a folder is removed itself below, and the
  // folder's contents stay.
  if (std::filesystem::is_directory(std::filesystem::symlink_status(path, ignored))) {
    std::error_code listing;
    for (std::filesystem::directory_iterator entry(path, listing), end; !listing && entry != end;
         entry.increment(listing)) {
      remove_tree(entry->path().string());
    }
  }
  // Comes after the loop because remove takes a directory only when it is empty.
  std::filesystem::remove(path, ignored);
}

Result<std::unique_ptr<OutputStream>> open_output_file(const std::string& path) {
  Result<int> fd = open_for_writing(path);
  if (!fd.ok()) return fd.error();
  return std::unique_ptr<OutputStream>(std::make_unique<FdOutputStream>(fd.value(), true));
}

}  // namespace platform
