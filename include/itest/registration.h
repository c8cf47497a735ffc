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

#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

#include "itest/bench_timer.h"
#include "itest/descriptor.h"
#include "itest/expectations.h"
#include "itest/source_location.h"
#include "itest/test_result.h"

namespace itest {

// What a registration may say about its test besides name and body;
// combine them with `|`, the right side winning where both say something.
struct Attributes {
  std::optional<bool> ignore;
  std::optional<std::string_view> ignore_message;
  std::optional<PanicExpectation> panic_expectation;
  std::optional<TestKind> kind;
  std::optional<double> timeout_seconds;
  std::optional<std::uint32_t> retries;
  std::optional<bool> isolated;
  std::optional<DeathExpectation> death;
  std::optional<std::string_view> group;
  std::optional<std::uint32_t> slots;

  friend constexpr Attributes operator|(Attributes left, const Attributes& right) {
    if (right.ignore) left.ignore = right.ignore;
    if (right.ignore_message) left.ignore_message = right.ignore_message;
    if (right.panic_expectation) left.panic_expectation = right.panic_expectation;
    if (right.kind) left.kind = right.kind;
    if (right.timeout_seconds) left.timeout_seconds = right.timeout_seconds;
    if (right.retries) left.retries = right.retries;
    if (right.isolated) left.isolated = right.isolated;
    if (right.death) left.death = right.death;
    if (right.group) left.group = right.group;
    if (right.slots) left.slots = right.slots;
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

// A time limit for this test, in seconds: it runs in a child process of its
// own that is ended at the limit (also when the run uses threads), and CTest
// discovery gives the test this TIMEOUT.
constexpr Attributes timeout(double seconds) {
  Attributes attributes;
  attributes.timeout_seconds = seconds;
  return attributes;
}
// Reruns of this test when it fails, instead of the run's.
constexpr Attributes retries(std::uint32_t reruns) {
  Attributes attributes;
  attributes.retries = reruns;
  return attributes;
}
// Runs this test in a child process of its own, also when the run uses threads.
constexpr Attributes isolated() {
  Attributes attributes;
  attributes.isolated = true;
  return attributes;
}
// Puts this test in a group: ITEST_GROUP_LIMITS caps how many tests of a group run at once
// (tests that share a database or a port).
constexpr Attributes group(std::string_view name) {
  Attributes attributes;
  attributes.group = name;
  return attributes;
}
// Counts this test as `threads` of the run's threads while it runs; more than the run has: it
// runs alone.
constexpr Attributes slots(std::uint32_t threads) {
  Attributes attributes;
  attributes.slots = threads;
  return attributes;
}
// Death tests: run in a child process of their own, they pass only when it
// crashes (a signal or abort; on Windows an exception code) or exits with
// `code`, and, with a text, printed it.
constexpr Attributes expect_crash(std::string_view text = {}) {
  Attributes attributes;
  attributes.death = DeathExpectation{DeathExpectation::Kind::Crash, 0, text};
  return attributes;
}
constexpr Attributes expect_exit(int code, std::string_view text = {}) {
  Attributes attributes;
  attributes.death = DeathExpectation{DeathExpectation::Kind::Exit, code, text};
  return attributes;
}

namespace detail {

// Where a registration call stands, as constants that the compiler folds into
// the call itself: a std::source_location would point to a record of its own,
// which in a position-independent program costs relocations for every test.
// The column read from a SourceLocation at the call folds to a constant as
// well, and the record is then dropped.
struct CallSite {
  const char* file = "";
  unsigned line = 0;
  unsigned column = 0;

  constexpr CallSite(const char* file_name, unsigned line_number, unsigned column_number) noexcept
      : file(file_name), line(line_number), column(column_number) {}
  // Implicit: a caller may pass a SourceLocation of its own.
  constexpr CallSite(const SourceLocation& where) noexcept
      : file(where.file_name()), line(where.line()), column(where.column()) {}

  static constexpr CallSite current(const char* file = __builtin_FILE(), unsigned line = __builtin_LINE(),
                                    unsigned column = SourceLocation::current().column()) noexcept {
    return CallSite(file, line, column);
  }
};

// The registry's entries, kept by the library: a body that is a plain
// function (or a lambda without captures), returning nothing or a TestResult,
// takes the first two, so that a registration costs one call and no template
// of its own.
void register_test(std::string_view name, void (*body)(), CallSite where);
void register_test(std::string_view name, TestFunction test, CallSite where);
void register_test(std::string_view name, RunFunction run, CallSite where);
void register_test(std::string_view name, void (*body)(), const Attributes& attributes, CallSite where);
void register_test(std::string_view name, RunFunction run, const Attributes& attributes, CallSite where);

}  // namespace detail

// A registered test. The registry keeps the test's record for the life of the
// program, so the object holds nothing and the compiler may drop it.
class Registration {
 public:
  Registration(std::string_view name, void (*body)(), detail::CallSite where) {
    detail::register_test(name, body, where);
  }
  Registration(std::string_view name, void (*body)(), const Attributes& attributes, detail::CallSite where) {
    detail::register_test(name, body, attributes, where);
  }
  Registration(std::string_view name, RunFunction run, detail::CallSite where) {
    detail::register_test(name, run, where);
  }
  Registration(std::string_view name, TestFunction test, detail::CallSite where) {
    detail::register_test(name, test, where);
  }
  Registration(std::string_view name, RunFunction run, const Attributes& attributes, detail::CallSite where) {
    detail::register_test(name, run, attributes, where);
  }
  Registration(const Registration&) = delete;
  Registration& operator=(const Registration&) = delete;
};

namespace detail {

// What a body returns, as a result: nothing is success.
template <class Call>
TestResult result_of(Call&& call) {
  if constexpr (std::is_void_v<std::invoke_result_t<Call>>) {
    std::forward<Call>(call)();
    return TestResult::success();
  } else {
    return std::forward<Call>(call)();
  }
}

// The T of a body that takes one `T&` (a fixture), void for any other body.
template <class Signature>
struct FixtureParameter {
  using type = void;
};
template <class R, class T>
struct FixtureParameter<R (*)(T&)> {
  using type = T;
};
template <class C, class R, class T>
struct FixtureParameter<R (C::*)(T&)> {
  using type = T;
};
template <class C, class R, class T>
struct FixtureParameter<R (C::*)(T&) const> {
  using type = T;
};
template <class Body>
auto fixture_of() {
  if constexpr (requires { &Body::operator(); }) {
    return FixtureParameter<decltype(&Body::operator())>{};
  } else {
    return FixtureParameter<Body>{};
  }
}
template <class Body>
using FixtureOf = typename decltype(fixture_of<Body>())::type;

// Calls a test body: with nothing, or with a fresh fixture that lives for
// this call only (set up by its constructor, torn down by its destructor,
// also when the body fails).
template <class Body>
TestResult call_test_body(Body& body) {
  if constexpr (std::is_invocable_v<Body&>) {
    return result_of(body);
  } else {
    using Fixture = FixtureOf<Body>;
    static_assert(
        !std::is_void_v<Fixture> && !std::is_const_v<Fixture> && std::is_default_constructible_v<Fixture>,
        "a test body takes nothing, or one `T&` for a default-constructible fixture T");
    Fixture fixture;
    return result_of([&] { return body(fixture); });
  }
}

template <class Body>
TestResult call_benchmark_body(Body& body, BenchTimer& timer) {
  static_assert(std::is_invocable_v<Body&, BenchTimer&>, "a benchmark body takes itest::BenchTimer&");
  auto call = [&] { return result_of([&] { return body(timer); }); };
  return run_with_expectations(call);
}

// Each attempt of a test calls a copy of the registered body, so that a rerun starts with the state
// the body was registered with (a move-only body is called as it is). `call` takes the body.
template <class Body, class Call>
decltype(auto) with_fresh_body(Body& registered, Call&& call) {
  if constexpr (std::is_copy_constructible_v<Body>) {
    Body fresh = registered;
    return call(fresh);
  } else {
    return call(registered);
  }
}

// A body that converts to a function returning nothing (a lambda without
// captures, a plain function) is registered as that function: the common
// case, through one registration path that is not a template.
template <class Body>
inline constexpr bool kPlain = std::is_convertible_v<std::decay_t<Body>, void (*)()>;

// A body without state is rebuilt from its type alone, so the runner needs
// no storage for it; a body with state (captures, a function object) is kept
// for the life of the program and called through its registration.
template <class Body>
inline constexpr bool kStateless = std::is_empty_v<Body>&& std::is_default_constructible_v<Body>;

// The test function of a body without state: the body itself, inlined.
template <class Kept>
TestFunction stateless_test_function() {
  return []() -> TestResult {
    Kept kept{};
    return call_test_body(kept);
  };
}

template <class Body>
RunFunction test_run_function(Body&& body) {
  using Kept = std::decay_t<Body>;
  if constexpr (std::is_convertible_v<Kept, TestFunction> && !std::is_empty_v<Kept>) {
    return RunFunction::of_test(body);
  } else if constexpr (kStateless<Kept>) {
    return RunFunction::of_test(stateless_test_function<Kept>());
  } else {
    return RunFunction::of_stateful(
        RunFunction::Kind::Test,
        [](void* state, BenchTimer*) -> TestResult {
          return with_fresh_body(*static_cast<Kept*>(state), [](Kept& body) { return call_test_body(body); });
        },
        new Kept(std::forward<Body>(body)));
  }
}

template <class Body>
RunFunction benchmark_run_function(Body&& body) {
  using Kept = std::decay_t<Body>;
  if constexpr (std::is_convertible_v<Kept, BenchmarkFunction> && !std::is_empty_v<Kept>) {
    return RunFunction::of_benchmark(body);
  } else if constexpr (kStateless<Kept>) {
    return RunFunction::of_benchmark([](BenchTimer& timer) -> TestResult {
      Kept kept{};
      return call_benchmark_body(kept, timer);
    });
  } else {
    return RunFunction::of_stateful(
        RunFunction::Kind::Benchmark,
        [](void* state, BenchTimer* timer) -> TestResult {
          return call_benchmark_body(*static_cast<Kept*>(state), *timer);
        },
        new Kept(std::forward<Body>(body)));
  }
}

// A benchmark body given to itest::test would run as a fixture test taking a fresh timer.
template <class Body>
constexpr void refuse_benchmark_body() {
  static_assert(
      !std::is_invocable_v<Body&, BenchTimer&>,
      "itest::test: a body taking itest::BenchTimer& is a benchmark; register it with itest::benchmark");
}

}  // namespace detail

// Registers a test; keep the result in a namespace-scope constant.
template <class Body>
[[nodiscard]] Registration test(std::string_view name, Body&& body, const Attributes& attributes,
                                detail::CallSite where = detail::CallSite::current()) {
  detail::refuse_benchmark_body<std::decay_t<Body>>();
  if constexpr (detail::kPlain<Body>) {
    return Registration(name, static_cast<void (*)()>(body), attributes, where);
  } else {
    return Registration(name, detail::test_run_function(std::forward<Body>(body)), attributes, where);
  }
}
// Without attributes, the call builds none: a file of many registrations stays small.
template <class Body>
[[nodiscard]] Registration test(std::string_view name, Body&& body,
                                detail::CallSite where = detail::CallSite::current()) {
  detail::refuse_benchmark_body<std::decay_t<Body>>();
  if constexpr (detail::kPlain<Body>) {
    return Registration(name, static_cast<void (*)()>(body), where);
  } else if constexpr (std::is_convertible_v<std::decay_t<Body>, TestFunction>) {
    return Registration(name, static_cast<TestFunction>(body), where);
  } else {
    return Registration(name, detail::test_run_function(std::forward<Body>(body)), where);
  }
}

// Registers a benchmark: measured with --bench, run once as a test otherwise.
template <class Body>
[[nodiscard]] Registration benchmark(std::string_view name, Body&& body, const Attributes& attributes = {},
                                     detail::CallSite where = detail::CallSite::current()) {
  return Registration(name, detail::benchmark_run_function(std::forward<Body>(body)), attributes, where);
}

}  // namespace itest
