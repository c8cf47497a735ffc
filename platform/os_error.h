// Operating-system errors with everything a failure message needs, and a
// small value-or-error result type.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace platform {

enum class ErrorKind {
  NotFound,
  PermissionDenied,
  AlreadyExists,
  BrokenPipe,
  WouldBlock,
  InvalidInput,
  Other
};

struct OsError {
  int code = 0;  // errno, or GetLastError() on Windows
  ErrorKind kind = ErrorKind::Other;
  std::string message;  // the operating system's description
  std::string path;     // the path involved, when there is one

  // e.g. `Os { code: 2, kind: NotFound, message: "No such file or directory" } at "/tmp/x"`
  std::string debug_description() const;
};

OsError last_os_error(std::string path = {});  // from errno / GetLastError()
OsError os_error_from_code(int code, std::string path = {});
const char* kind_name(ErrorKind kind);

template <class T>
class Result {
 public:
  Result(T value) : state_(std::move(value)) {}
  Result(OsError error) : state_(std::move(error)) {}
  bool ok() const { return state_.index() == 0; }
  T& value() { return std::get<0>(state_); }
  const T& value() const { return std::get<0>(state_); }
  const OsError& error() const { return std::get<1>(state_); }

 private:
  std::variant<T, OsError> state_;
};

// For operations that return nothing on success.
struct Done {};

}  // namespace platform
