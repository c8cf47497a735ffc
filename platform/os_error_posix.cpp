#include <cerrno>
#include <cstring>

#include "platform/os_error.h"

namespace platform {

namespace {

ErrorKind kind_of(int code) {
  switch (code) {
    case ENOENT: return ErrorKind::NotFound;
    case EACCES:
    case EPERM: return ErrorKind::PermissionDenied;
    case EEXIST: return ErrorKind::AlreadyExists;
    case EPIPE: return ErrorKind::BrokenPipe;
    case EAGAIN: return ErrorKind::WouldBlock;
    case EINVAL: return ErrorKind::InvalidInput;
    default: return ErrorKind::Other;
  }
}

}  // namespace

OsError os_error_from_code(int code, std::string path) {
  char buffer[256];
  // The GNU strerror_r returns the text, which may or may not be in `buffer`.
  const char* text = strerror_r(code, buffer, sizeof buffer);
  return OsError{code, kind_of(code), text, std::move(path)};
}

OsError last_os_error(std::string path) {
  return os_error_from_code(errno, std::move(path));
}

}  // namespace platform
