// Registering a test: define it once, next to its code, at namespace scope.
//
//   const auto adds_up = itest::test("math::adds_up", [] {
//     itest::check_eq(1 + 1, 2);
//   });
//   const auto copies = itest::benchmark("copy 64 KiB", [](itest::BenchTimer& timer) {
//     timer.iter([] { return copy_block(); });
//   });
//   const auto slow = itest::test("net::slow", body, itest::ignored("needs the network"));
//
// The body is a lambda without captures (returning nothing or an
// itest::TestResult) or a function returning itest::TestResult. The name is
// any text. The compiler supplies the source file and the line and column of
// the call. Registrations from every translation unit of the program (and
// from static libraries linked whole) join one registry; the runner sorts it
// by name and refuses a name registered twice.
#pragma once

#include <optional>
#include <source_location>
#include <string_view>
#include <type_traits>

#include "itest/bench_timer.h"
#include "itest/descriptor.h"
#include "itest/test_result.h"

namespace itest {

// What a registration may say about its test besides name and body;
// combine them with `|`, the right side winning where both say something.
struct Attributes {
  std::optional<bool> ignore;
  std::optional<std::string_view> ignore_message;
  std::optional<PanicExpectation> panic_expectation;
  std::optional<TestKind> kind;

  friend constexpr Attributes operator|(Attributes left, const Attributes& right) {
    if (right.ignore) left.ignore = right.ignore;
    if (right.ignore_message) left.ignore_message = right.ignore_message;
    if (right.panic_expectation) left.panic_expectation = right.panic_expectation;
    if (right.kind) left.kind = right.kind;
    return left;
  }
};

// Skipped unless the run asks for ignored tests; the reason shows in reports.
constexpr Attributes ignored() {
  Attributes attributes;
  attributes.ignore = true;
  return attributes;
}
constexpr Attributes ignored(std::string_view reason) {
  Attributes attributes = ignored();
  attributes.ignore_message = reason;
  return attributes;
}
// Passes only when the body panics (a failing check, any exception), and,
// with a text, only when the panic's message contains it.
constexpr Attributes should_panic() {
  Attributes attributes;
  attributes.panic_expectation = PanicExpectation::any_panic();
  return attributes;
}
constexpr Attributes should_panic(std::string_view text) {
  Attributes attributes;
  attributes.panic_expectation = PanicExpectation::with_message(text);
  return attributes;
}
// Unit by default; the kind picks the time limits and the CTest label.
constexpr Attributes kind(TestKind kind) {
  Attributes attributes;
  attributes.kind = kind;
  return attributes;
}

// Holds one registered test for the life of the program.
class Registration {
 public:
  Registration(std::string_view name, RunFunction run, const Attributes& attributes,
               std::source_location where);
  Registration(const Registration&) = delete;
  Registration& operator=(const Registration&) = delete;

  const TestDescriptor& descriptor() const { return descriptor_; }

 private:
  // Only the record, whose texts the registry keeps: trivially destructible,
  // so that a file of many registrations compiles in linear time.
  TestDescriptor descriptor_;
};

namespace detail {

// A plain function pointer for the body: a body without captures is rebuilt
// from its type alone, so the runner needs no storage per test.
template <class Body>
constexpr TestFunction test_function(Body body) {
  if constexpr (std::is_convertible_v<Body, TestFunction>) {
    return body;
  } else {
    static_assert(std::is_empty_v<Body> && std::is_default_constructible_v<Body>,
                  "a test body is a lambda without captures or a function returning itest::TestResult");
    return []() -> TestResult {
      Body{}();
      return TestResult::success();
    };
  }
}

template <class Body>
constexpr BenchmarkFunction benchmark_function(Body body) {
  if constexpr (std::is_convertible_v<Body, BenchmarkFunction>) {
    return body;
  } else {
    static_assert(std::is_empty_v<Body> && std::is_default_constructible_v<Body>,
                  "a benchmark body is a lambda without captures taking itest::BenchTimer&, or a function "
                  "returning itest::TestResult");
    return [](BenchTimer& timer) -> TestResult {
      Body{}(timer);
      return TestResult::success();
    };
  }
}

}  // namespace detail

// Registers a test; keep the result in a namespace-scope constant.
template <class Body>
[[nodiscard]] Registration test(std::string_view name, Body body, const Attributes& attributes = {},
                                std::source_location where = std::source_location::current()) {
  return Registration(name, RunFunction::of_test(detail::test_function(body)), attributes, where);
}

// Registers a benchmark: measured with --bench, run once as a test otherwise.
template <class Body>
[[nodiscard]] Registration benchmark(std::string_view name, Body body, const Attributes& attributes = {},
                                     std::source_location where = std::source_location::current()) {
  return Registration(name, RunFunction::of_benchmark(detail::benchmark_function(body)), attributes, where);
}

}  // namespace itest
