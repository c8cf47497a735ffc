// 10,000 tests whose bodies only return success, run by our runner: the
// per-test cost of the runner itself. Run it with `--test-threads 2`.
#include <string>
#include <vector>

#include "bench/throughput_names.h"
#include "bench/trivial_table.h"

int main() {
  static const std::vector<std::string> names = throughput::test_names();
  bench::run_trivial_tests(names);
  return 0;
}
