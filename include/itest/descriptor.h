// The record the runner keeps for each test. Tests registered with
// itest::test() get one made for them; a program may instead hand the runner
// a constant table of them (see itest/run.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "itest/test_result.h"

namespace itest {

struct BenchTimer;

// Decides the time limits a test gets and the label CTest discovery gives it.
enum class TestKind : std::uint8_t { Unit = 0, Integration = 1, Doctest = 2, Unknown = 3 };

// Whether a test must panic (fail a check, throw) to pass, and with what text.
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

// How a death test must end its own child process: by crashing (a signal
// or abort; on Windows an exception code) or by exiting with a status, with
// `output_text` (when not empty) in what it printed.
struct DeathExpectation {
  enum class Kind : std::uint8_t { None = 0, Crash = 1, Exit = 2 };
  Kind kind = Kind::None;
  int exit_code = 0;  // for Exit
  std::string_view output_text;
};

using TestFunction = TestResult (*)();
using BenchmarkFunction = TestResult (*)(BenchTimer&);

// A body with state (captures, a function object, a table's case) is called
// with the state its registration keeps; `timer` is null for a test.
using StatefulFunction = TestResult (*)(void* state, BenchTimer* timer);

namespace detail {
// Calls a test's function with the failures of its expectations collected
// (itest/expectations.h): one place for every registered and table test.
TestResult call_collecting_expectations(TestFunction test, StatefulFunction stateful, void* state);
}  // namespace detail

struct RunFunction {
  enum class Kind : std::uint8_t { Test = 0, Benchmark = 1 };
  Kind kind = Kind::Test;
  TestFunction test = nullptr;
  BenchmarkFunction benchmark = nullptr;
  StatefulFunction stateful = nullptr;
  void* state = nullptr;

  static constexpr RunFunction of_test(TestFunction fn) { return {Kind::Test, fn, nullptr}; }
  static constexpr RunFunction of_benchmark(BenchmarkFunction fn) { return {Kind::Benchmark, nullptr, fn}; }
  static constexpr RunFunction of_stateful(Kind kind, StatefulFunction fn, void* state) {
    return {kind, nullptr, nullptr, fn, state};
  }

  TestResult call_test() const { return detail::call_collecting_expectations(test, stateful, state); }
  TestResult call_benchmark(BenchTimer& timer) const {
    return stateful ? stateful(state, &timer) : benchmark(timer);
  }
};

// Every text is a view of storage that lives as long as the process (a
// string literal, or the registration that made the record), so copies are
// cheap and safe to hand to any thread.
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
  // Overrides of the run's settings for this test alone.
  std::optional<double> timeout_seconds = std::nullopt;
  std::optional<std::uint32_t> retries = std::nullopt;
  bool isolated = false;  // in a child process of its own, also in thread mode
  DeathExpectation death = {};
  // Tests of one group run at most as many at once as the run's group caps allow; empty: none.
  std::string_view group = {};
  // How many of the run's threads the test counts as while it runs.
  std::uint32_t slots = 1;
};

}  // namespace itest
