// What happens to a panic that cannot be caught (an exception escaping a
// noexcept frame, std::terminate): the dying thread's captured output and
// its panic report are shown before the process aborts.
#pragma once

#include <exception>

namespace runner {

class TerminateHook {
 public:
  TerminateHook();
  ~TerminateHook();
  TerminateHook(const TerminateHook&) = delete;
  TerminateHook& operator=(const TerminateHook&) = delete;

 private:
  std::terminate_handler previous_;
};

}  // namespace runner
