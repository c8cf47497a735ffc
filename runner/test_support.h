// Helpers shared by the runner's unit tests.
#pragma once

#include <map>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "runner/core/descriptor.h"
#include "runner/core/events.h"
#include "runner/core/panic.h"
#include "runner/core/settings.h"

namespace runner::testing_support {

// An environment that holds these variables and no other.
inline Environment environment_of(const std::map<std::string, std::string>& values) {
  std::vector<platform::EnvVariable> variables;
  for (const auto& [name, value] : values) variables.push_back({name, value});
  return Environment(std::move(variables));
}

// The message of the panic that `call` raises, or "(no panic)".
std::string panic_message_of(auto&& call) {
  try {
    call();
  } catch (const Panic& panic) {
    return panic.message();
  }
  return "(no panic)";
}

// A failure's message without the lines that show the failing call as written ("  at: ..."
// and its continuation lines), for the tests of what else the message says.
inline std::string without_call_text(const std::string& message) {
  static const std::regex call_lines("\n  at: [^\n]*(\n      [^\n]*)*");
  return std::regex_replace(message, call_lines, "");
}

// Bodies for registry entries whose own result does not matter.
inline TestResult passing_test() {
  return TestResult::success();
}
inline TestResult passing_benchmark(BenchTimer&) {
  return TestResult::success();
}

// The test records the unit tests build: a test of `kind` whose body is `body`.
inline TestDescriptor test_named(std::string_view name, TestKind kind = TestKind::Integration,
                                 TestFunction body = passing_test) {
  TestDescriptor test;
  test.name = name;
  test.kind = kind;
  test.run = RunFunction::of_test(body);
  return test;
}

inline TestDescriptor benchmark_named(std::string_view name) {
  TestDescriptor test = test_named(name);
  test.run = RunFunction::of_benchmark(passing_benchmark);
  return test;
}

inline TestDescriptor ignored_test(std::string_view name, std::optional<std::string_view> message) {
  TestDescriptor test = test_named(name);
  test.ignore = true;
  test.ignore_message = message;
  return test;
}

// The outcome the run gives an ignored test: ignored, for the reason its record gives.
inline TestOutcome ignored_outcome(const TestDescriptor& test) {
  return TestOutcome::ignored(std::string(test.ignore_message.value_or("")));
}

// What a listing sees: a test, a benchmark, an ignored test and another test,
// in that registration order.
inline std::vector<TestDescriptor> listing_registry() {
  std::vector<TestDescriptor> tests(4);
  tests[0].name = "a_test";
  tests[0].run = RunFunction::of_test(passing_test);
  tests[1].name = "b_bench";
  tests[1].run = RunFunction::of_benchmark(passing_benchmark);
  tests[2].name = "c_ignored";
  tests[2].ignore = true;
  tests[2].run = RunFunction::of_test(passing_test);
  tests[3].name = "d_test";
  tests[3].run = RunFunction::of_test(passing_test);
  return tests;
}

}  // namespace runner::testing_support
