// The static record of one registered test and the types it is made of.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace runner {

class BenchTimer;

// What a test or benchmark function returns: success, or a failure message.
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

enum class TestKind : std::uint8_t { Unit = 0, Integration = 1, Doctest = 2, Unknown = 3 };

struct PanicExpectation {
  enum class Kind : std::uint8_t { NoPanic = 0, AnyPanic = 1, PanicWithMessage = 2 };
  Kind kind = Kind::NoPanic;
  std::string_view expected_text;  // only for PanicWithMessage

  static constexpr PanicExpectation no_panic() { return {Kind::NoPanic, {}}; }
  static constexpr PanicExpectation any_panic() { return {Kind::AnyPanic, {}}; }
  static constexpr PanicExpectation with_message(std::string_view text) {
    return {Kind::PanicWithMessage, text};
  }
};

using TestFunction = TestResult (*)();
using BenchmarkFunction = TestResult (*)(BenchTimer&);

struct RunFunction {
  enum class Kind : std::uint8_t { Test = 0, Benchmark = 1 };
  Kind kind = Kind::Test;
  TestFunction test = nullptr;
  BenchmarkFunction benchmark = nullptr;

  static constexpr RunFunction of_test(TestFunction fn) { return {Kind::Test, fn, nullptr}; }
  static constexpr RunFunction of_benchmark(BenchmarkFunction fn) { return {Kind::Benchmark, nullptr, fn}; }
};

// Constant data: every text is a view of a string literal alive for the
// whole process, so copies are cheap and safe to hand to any thread.
struct TestDescriptor {
  std::string_view name;
  bool ignore = false;
  std::optional<std::string_view> ignore_message;
  std::string_view source_path;
  std::uint64_t start_line = 0;
  std::uint64_t start_col = 0;
  std::uint64_t end_line = 0;
  std::uint64_t end_col = 0;
  PanicExpectation panic_expectation = PanicExpectation::no_panic();
  bool expects_compile_failure = false;
  bool compile_only = false;
  TestKind kind = TestKind::Unknown;
  RunFunction run;
};

}  // namespace runner
