// A failing check panics: it throws `itest::Panic`, which carries the message
// and the source position of the call that failed. The runner catches it,
// prints the report and fails the test (or passes it, when the test expects a
// panic). `panic` is the check that always fails.
#pragma once

#include <exception>
#include <string>
#include <vector>
#include "itest/source_location.h"

namespace itest {

class Panic : public std::exception {
 public:
  // The message gains a line for each itest::context open on this thread.
  Panic(std::string message, SourceLocation location);
  // For a message that already carries its context.
  struct WithoutContext {};
  Panic(std::string message, SourceLocation location, WithoutContext);
  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& message() const { return message_; }
  const SourceLocation& location() const { return location_; }
  // Taken where the panic was raised, only while backtraces are turned on.
  const std::vector<std::string>& backtrace() const { return backtrace_; }

 private:
  std::string message_;
  SourceLocation location_;
  std::vector<std::string> backtrace_;
};

[[noreturn]] void panic(std::string message, SourceLocation location = SourceLocation::current());

}  // namespace itest
