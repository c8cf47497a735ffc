#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/fd_stream_posix.h"
#include "platform/output_stream.h"

namespace platform {

OutputStream& standard_output() {
  static FdOutputStream stream(STDOUT_FILENO, false);
  return stream;
}

OutputStream& standard_error() {
  static FdOutputStream stream(STDERR_FILENO, false);
  return stream;
}

bool standard_output_is_terminal() {
  return ::isatty(STDOUT_FILENO) == 1;
}

std::optional<std::size_t> standard_error_terminal_width() {
  if (::isatty(STDERR_FILENO) != 1) return std::nullopt;
  winsize size{};
  // A terminal that does not tell its size (some serial lines) is taken as 80 wide.
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return 80;
  return size.ws_col;
}

}  // namespace platform
