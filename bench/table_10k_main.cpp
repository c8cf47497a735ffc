// 10,000 trivial tests written out as ten constant tables of test records
// (generated: tests_0 .. tests_9, 1,000 each), every test with a body of its
// own, handed to the runner in table order: what the same tests cost without
// self-registration.
#include <span>
#include <vector>

#include "runner/core/descriptor.h"
#include "runner/program/entry.h"

extern const runner::TestDescriptor tests_0[1000], tests_1[1000], tests_2[1000], tests_3[1000], tests_4[1000],
    tests_5[1000], tests_6[1000], tests_7[1000], tests_8[1000], tests_9[1000];

int main() {
  std::vector<const runner::TestDescriptor*> registry;
  registry.reserve(10000);
  const std::span<const runner::TestDescriptor> tables[] = {tests_0, tests_1, tests_2, tests_3, tests_4,
                                                            tests_5, tests_6, tests_7, tests_8, tests_9};
  for (std::span<const runner::TestDescriptor> table : tables) {
    for (const runner::TestDescriptor& test : table) registry.push_back(&test);
  }
  runner::run_registered_tests(registry);
  return 0;
}
