/*
 * Implements the file operations behind ReplacingFile with POSIX calls, turning each failed open
 * or rename into an error that carries the path.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "platform/fd_stream_posix.h"
#include "platform/replacing_file.h"

namespace platform {

Result<Done> replace_file(const std::string& from, const std::string& to) {
  if (std::rename(from.c_str(), to.c_str()) != 0) return last_os_error(to);
  return Done{};
}

Result<std::unique_ptr<OutputStream>> create_new_file(const std::string& path) {
  // O_EXCL makes the existence check and the creation one step, and refuses even a dangling link.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return last_os_error(path);
  return std::unique_ptr<OutputStream>(std::make_unique<FdOutputStream>(fd, true));
}

bool written_in_place(const std::string& path) {
  struct stat target;
  if (::stat(path.c_str(), &target) != 0) return false;
  if (!S_ISREG(target.st_mode)) return true;
  for (const int stream : {STDOUT_FILENO, STDERR_FILENO}) {
    struct stat open_file;
    // Device and inode together identify a file. If standard output is redirected to the same log,
    // a rename would leave that descriptor writing to the replaced file.
    if (::fstat(stream, &open_file) == 0 && open_file.st_dev == target.st_dev &&
        open_file.st_ino == target.st_ino)
      return true;
  }
  return false;
}

Result<std::unique_ptr<OutputStream>> open_for_appending(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0) return last_os_error(path);
  return std::unique_ptr<OutputStream>(std::make_unique<FdOutputStream>(fd, true));
}

}  // namespace platform
