// Skipping a test from inside its body, when it finds that it cannot run
// here (a missing resource, an unsupported platform):
//
//   const auto prints = itest::test("printer::prints", [] {
//     if (!printer_attached()) itest::skip("no printer attached");
//     ...
//   });
//
// The test is reported ignored with the reason, in every report format, and
// counted as ignored. A skip after a failed expectation fails the test.
#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace itest {

// What itest::skip throws. Not a std::exception, so that a body's
// `catch (const std::exception&)` lets it through.
class Skipped {
 public:
  explicit Skipped(std::string reason) : reason_(std::move(reason)) {}
  const std::string& reason() const { return reason_; }

 private:
  std::string reason_;
};

[[noreturn]] inline void skip(std::string_view reason) {
  throw Skipped(std::string(reason));
}

}  // namespace itest
