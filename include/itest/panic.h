// A failing check panics: it throws `itest::Panic`, which carries the message
// and the source position of the call that failed. The runner catches it,
// prints the report and fails the test (or passes it, when the test expects a
// panic). `panic` is the check that always fails.
#pragma once

#include <exception>
#include <source_location>
#include <string>
#include <vector>

namespace itest {

class Panic : public std::exception {
 public:
  Panic(std::string message, std::source_location location);
  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& message() const { return message_; }
  const std::source_location& location() const { return location_; }
  // Taken where the panic was raised, only while backtraces are turned on.
  const std::vector<std::string>& backtrace() const { return backtrace_; }

 private:
  std::string message_;
  std::source_location location_;
  std::vector<std::string> backtrace_;
};

[[noreturn]] void panic(std::string message, std::source_location location = std::source_location::current());

}  // namespace itest
