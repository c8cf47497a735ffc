/*
 * Starts a run from either the program's registered tests or a list the caller passes, once a
 * check has found nothing to refuse; a refusal becomes an error line and a failing exit.
 */
#include <cstdlib>
#include <string>
#include <variant>

#include "itest/run.h"
#include "platform/output_stream.h"
#include "runner/core/exit_status.h"
#include "runner/library/entry.h"
#include "runner/library/registry.h"

namespace itest {

namespace {

[[noreturn]] void refuse(const std::string& refusal) {
  (void)platform::standard_error().write("error: " + refusal + "\n");
  std::exit(runner::kFailureExitStatus);
}

}  // namespace

void run_registered_tests() {
  auto registry = runner::sorted_registry();
  // refuse never returns, so below this line the variant must hold the sorted tests.
  if (const std::string* refusal = std::get_if<std::string>(&registry)) refuse(*refusal);
  runner::run_registered_tests(std::get<0>(registry));
}

void run_registered_tests(std::span<const TestDescriptor* const> tests) {
  if (const std::string refusal = runner::refused_registration(tests); !refusal.empty()) refuse(refusal);
  runner::run_registered_tests(tests);
}

}  // namespace itest
