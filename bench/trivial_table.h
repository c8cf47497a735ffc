// Runs tests that only return success, one for each name, handed to the
// runner as a table built at run time: what the bench programs measure the
// runner itself with.
#pragma once

#include <string>
#include <vector>

#include "runner/program/entry.h"

namespace bench {

inline runner::TestResult trivial() {
  return runner::TestResult::success();
}

// The descriptors hold views of `names`, which must outlive the run.
inline void run_trivial_tests(const std::vector<std::string>& names) {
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
}

}  // namespace bench
