#include <fcntl.h>

#include <cstdio>

#include "platform/fd_stream_posix.h"
#include "platform/replacing_file.h"

namespace platform {

Result<Done> replace_file(const std::string& from, const std::string& to) {
  if (std::rename(from.c_str(), to.c_str()) != 0) return last_os_error(to);
  return Done{};
}

Result<std::unique_ptr<OutputStream>> create_new_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return last_os_error(path);
  return std::unique_ptr<OutputStream>(std::make_unique<FdOutputStream>(fd, true));
}

}  // namespace platform
