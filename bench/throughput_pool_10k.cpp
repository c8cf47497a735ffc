// The runner's 10,000 trivial tests on a pool of long-lived workers: the program sets
// ITEST_WORKERS=pool itself, so that hyperfine times it beside the others with no wrapper
// process. Run it with `--test-threads 2`.
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/throughput_names.h"
#include "bench/trivial_table.h"

int main() {
  setenv("ITEST_WORKERS", "pool", 1);
  static const std::vector<std::string> names = throughput::test_names();
  bench::run_trivial_tests(names);
  return 0;
}
