#include <windows.h>

#include "platform/handle_stream_windows.h"
#include "platform/output_stream.h"

namespace platform {

OutputStream& standard_output() {
  static HandleOutputStream stream(GetStdHandle(STD_OUTPUT_HANDLE), false);
  return stream;
}

OutputStream& standard_error() {
  static HandleOutputStream stream(GetStdHandle(STD_ERROR_HANDLE), false);
  return stream;
}

// GetConsoleMode, not _isatty: the latter also says yes for the NUL device.
bool standard_output_is_terminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

}  // namespace platform
