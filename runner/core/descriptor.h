// The runner works on the public test records under its own names.
#pragma once

#include <string_view>

#include "itest/descriptor.h"

namespace runner {

using itest::BenchmarkFunction;
using itest::BenchTimer;
using itest::DeathExpectation;
using itest::PanicExpectation;
using itest::RunFunction;
using itest::TestDescriptor;
using itest::TestFunction;
using itest::TestKind;
using itest::TestResult;

// Whether the test asks for a child process of its own (a death test, its own
// time limit, or isolation) whatever the run's mode.
inline bool wants_own_process(const TestDescriptor& test) {
  return test.isolated || test.timeout_seconds || test.death.kind != DeathExpectation::Kind::None;
}

// The kind as the machine-read reports name it.
constexpr std::string_view test_kind_word(TestKind kind) {
  switch (kind) {
    case TestKind::Unit: return "unit";
    case TestKind::Integration: return "integration";
    case TestKind::Doctest: return "doctest";
    case TestKind::Unknown: break;
  }
  return "unknown";
}

}  // namespace runner
