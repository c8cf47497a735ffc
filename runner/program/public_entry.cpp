#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "itest/run.h"
#include "platform/output_stream.h"
#include "runner/core/exit_status.h"
#include "runner/library/registry.h"
#include "runner/program/entry.h"

namespace itest {
namespace {

// The registered tests sorted by name, or nothing after the error line that refuses them.
std::optional<std::vector<const TestDescriptor*>> registered_tests() {
  auto registry = runner::sorted_registry();
  if (const std::string* refusal = std::get_if<std::string>(&registry)) {
    (void)platform::standard_error().write("error: " + *refusal + "\n");
    return std::nullopt;
  }
  return std::move(std::get<0>(registry));
}

}  // namespace

// The command line is read from the process itself (see itest/run.h).
int run(int /*argc*/, char** /*argv*/) {
  const auto tests = registered_tests();
  return tests ? runner::run_tests(*tests) : runner::kFailureExitStatus;
}

int run(int /*argc*/, char** /*argv*/, std::span<const TestDescriptor* const> tests) {
  return runner::run_tests(tests);
}

void run_registered_tests() {
  const auto tests = registered_tests();
  if (!tests) std::exit(runner::kFailureExitStatus);
  runner::run_registered_tests(*tests);
}

void run_registered_tests(std::span<const TestDescriptor* const> tests) {
  runner::run_registered_tests(tests);
}

}  // namespace itest
