#include "platform/os_error.h"

namespace platform {

const char* kind_name(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::NotFound: return "NotFound";
    case ErrorKind::PermissionDenied: return "PermissionDenied";
    case ErrorKind::AlreadyExists: return "AlreadyExists";
    case ErrorKind::BrokenPipe: return "BrokenPipe";
    case ErrorKind::WouldBlock: return "WouldBlock";
    case ErrorKind::InvalidInput: return "InvalidInput";
    case ErrorKind::Other: return "Other";
  }
  return "Other";
}

// An error without an operating-system code (code 0) was made by this program
// and is shown as such, so that a reader does not go looking for error 0.
std::string OsError::debug_description() const {
  std::string text;
  if (code != 0) {
    text = "Os { code: " + std::to_string(code) + ", kind: " + kind_name(kind) + ", message: \"" + message +
           "\" }";
  } else {
    text = std::string("Custom { kind: ") + kind_name(kind) + ", error: \"" + message + "\" }";
  }
  if (!path.empty()) text += " at \"" + path + "\"";
  return text;
}

}  // namespace platform
