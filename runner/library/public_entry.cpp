#include <cstdlib>
#include <string>
#include <variant>

#include "itest/run.h"
#include "platform/output_stream.h"
#include "runner/core/exit_status.h"
#include "runner/library/entry.h"
#include "runner/library/registry.h"

namespace itest {

void run_registered_tests() {
  auto registry = runner::sorted_registry();
  if (const std::string* refusal = std::get_if<std::string>(&registry)) {
    (void)platform::standard_error().write("error: " + *refusal + "\n");
    std::exit(runner::kFailureExitStatus);
  }
  runner::run_registered_tests(std::get<0>(registry));
}

void run_registered_tests(std::span<const TestDescriptor* const> tests) {
  runner::run_registered_tests(tests);
}

}  // namespace itest
