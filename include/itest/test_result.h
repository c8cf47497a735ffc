// What a test or benchmark function returns: success, or a failure message.
// Returning a failure fails the test as a failing check does; most tests
// simply return nothing and let their checks fail them.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace itest {

class TestResult {
 public:
  static TestResult success() { return TestResult{}; }
  static TestResult failure(std::string message) { return TestResult{std::move(message)}; }

  bool passed() const { return !failure_.has_value(); }
  const std::string& message() const { return *failure_; }

 private:
  TestResult() = default;
  explicit TestResult(std::string message) : failure_(std::move(message)) {}
  std::optional<std::string> failure_;
};

}  // namespace itest
