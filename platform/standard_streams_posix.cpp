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

}  // namespace platform
