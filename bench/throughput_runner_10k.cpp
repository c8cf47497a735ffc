// 10,000 tests whose bodies only return success, run by our runner: the
// per-test cost of the runner itself. Run it with `--test-threads 2`.
#include <string>
#include <vector>

#include "bench/throughput_names.h"
#include "runner/library/entry.h"

namespace {

runner::TestResult trivial() {
  return runner::TestResult::success();
}

}  // namespace

int main() {
  // Descriptors hold views: the names must outlive the run.
  static const std::vector<std::string> names = throughput::test_names();
  std::vector<runner::TestDescriptor> descriptors(names.size());
  std::vector<const runner::TestDescriptor*> registry;
  registry.reserve(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    descriptors[i].name = names[i];
    descriptors[i].kind = runner::TestKind::Unit;
    descriptors[i].run = runner::RunFunction::of_test(trivial);
    registry.push_back(&descriptors[i]);
  }
  runner::run_registered_tests(registry);
  return 0;
}
