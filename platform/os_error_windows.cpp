/*
 * Builds OsError values from Windows error codes. last_os_error() takes the calling thread's last
 * error and hands it to os_error_from_code(), which adds the kind, the system's message and the
 * caller's path.
 */
#include <windows.h>

#include "platform/os_error.h"
#include "platform/wide_text_windows.h"

namespace platform {

namespace {

ErrorKind kind_of(DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return ErrorKind::NotFound;
    case ERROR_ACCESS_DENIED: return ErrorKind::PermissionDenied;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS: return ErrorKind::AlreadyExists;
    case ERROR_BROKEN_PIPE:
    // Windows gives this code when a pipe is being closed, so a writer may see it instead of
    // ERROR_BROKEN_PIPE.
    case ERROR_NO_DATA: return ErrorKind::BrokenPipe;
    case ERROR_INVALID_PARAMETER:
    case ERROR_INVALID_NAME: return ErrorKind::InvalidInput;
    default: return ErrorKind::Other;
  }
}

std::string system_message(DWORD code) {
  wchar_t buffer[512];
  // Some messages hold placeholders such as %1; no arguments are passed here, so they must be left
  // as they are.
  DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                buffer, static_cast<DWORD>(std::size(buffer)), nullptr);
  while (length > 0 && (buffer[length - 1] == L'\r' || buffer[length - 1] == L'\n')) --length;
  // FormatMessageW returns 0 on failure, so a code without a text still gets a message that names
  // it.
  if (length == 0) return "Unknown error " + std::to_string(code);
  return narrow_lossy(std::wstring_view(buffer, length));
}

}  // namespace

OsError os_error_from_code(int code, std::string path) {
  const DWORD win32 = static_cast<DWORD>(code);
  return OsError{code, kind_of(win32), system_message(win32), std::move(path)};
}

OsError last_os_error(std::string path) {
  return os_error_from_code(static_cast<int>(GetLastError()), std::move(path));
}

}  // namespace platform
