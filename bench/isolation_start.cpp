// A program of BENCH_TEST_COUNT trivial tests (default 100), named trivial_000000 and up, for
// bench/run-isolation-start: what one isolated child costs as the program grows.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "runner/library/entry.h"

namespace {

runner::TestResult trivial() {
  return runner::TestResult::success();
}

}  // namespace

int main() {
  const char* count_text = std::getenv("BENCH_TEST_COUNT");
  const std::size_t count = count_text != nullptr ? std::strtoul(count_text, nullptr, 10) : 100;
  // Descriptors hold views: the names must outlive the run.
  static std::vector<std::string> names;
  names.reserve(count);
  char name[32];
  for (std::size_t i = 0; i < count; ++i) {
    std::snprintf(name, sizeof name, "trivial_%06zu", i);
    names.emplace_back(name);
  }
  std::vector<runner::TestDescriptor> descriptors(count);
  std::vector<const runner::TestDescriptor*> registry;
  registry.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    descriptors[i].name = names[i];
    descriptors[i].kind = runner::TestKind::Unit;
    descriptors[i].run = runner::RunFunction::of_test(trivial);
    registry.push_back(&descriptors[i]);
  }
  runner::run_registered_tests(registry);
  return 0;
}
