/*
 * Wraps the process's standard handles as streams and asks the console API what they are attached
 * to.
 */
#include <windows.h>

#include "platform/handle_stream_windows.h"
#include "platform/output_stream.h"

namespace platform {

OutputStream& standard_output() {
  // Built at the first call with the handle of that moment; a later SetStdHandle does not change
  // it.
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

std::optional<std::size_t> standard_error_terminal_width() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info)) return std::nullopt;
  // Both edges are inclusive: columns 0 to 119 make 120.
  const int columns = info.srWindow.Right - info.srWindow.Left + 1;
  return columns > 0 ? static_cast<std::size_t>(columns) : 80;
}

}  // namespace platform
