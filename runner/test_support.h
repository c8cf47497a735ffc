// Helpers shared by the runner's unit tests.
#pragma once

#include <string>

#include "runner/core/descriptor.h"
#include "runner/core/panic.h"

namespace runner::testing_support {

// The message of the panic that `call` raises, or "(no panic)".
std::string panic_message_of(auto&& call) {
  try {
    call();
  } catch (const Panic& panic) {
    return panic.message();
  }
  return "(no panic)";
}

// Bodies for registry entries whose own result does not matter.
inline TestResult passing_test() {
  return TestResult::success();
}
inline TestResult passing_benchmark(BenchTimer&) {
  return TestResult::success();
}

}  // namespace runner::testing_support
