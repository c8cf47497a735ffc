/*
 * Writes straight to a file descriptor, repeating the call until the system has taken all bytes or
 * reports an error.
 */
#include "platform/fd_stream_posix.h"

#include <unistd.h>

#include <cerrno>
#include <climits>

#include "platform/cleanup_detail.h"

namespace platform {

FdOutputStream::~FdOutputStream() {
  if (owned_) ::close(fd_);
}

std::error_code FdOutputStream::write(std::string_view bytes) {
  detail::wait_if_interrupted();
  while (!bytes.empty()) {
    const std::size_t chunk = bytes.size() < SSIZE_MAX ? bytes.size() : SSIZE_MAX;
    const ssize_t written = ::write(fd_, bytes.data(), chunk);
    if (written < 0) {
      if (errno == EINTR) continue;
      return {errno, std::system_category()};
    }
    if (written == 0) return std::make_error_code(std::errc::io_error);
    // A pipe or terminal may take only part: after 4 of 10 bytes, the loop goes on with the other
    // 6.
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

}  // namespace platform
