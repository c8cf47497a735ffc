// The names of the tests whose bodies are running right now, for the line written when the
// program is interrupted.
#pragma once

#include <string>
#include <string_view>

namespace runner {

// Marks a test as running for the scope's lifetime.
class RunningTestMark {
 public:
  explicit RunningTestMark(std::string_view name);
  ~RunningTestMark();
  RunningTestMark(const RunningTestMark&) = delete;
  RunningTestMark& operator=(const RunningTestMark&) = delete;

 private:
  std::string_view name_;
};

// "error: interrupted by SIGINT; tests still running: a, b" (sorted by name), or
// "error: interrupted by SIGINT; no test was running".
std::string interrupted_line(std::string_view interruption);

}  // namespace runner
