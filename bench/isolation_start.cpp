// A program of BENCH_TEST_COUNT trivial tests (default 100), named trivial_000000 and up, for
// bench/run-isolation-start: what one isolated child costs as the program grows.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/trivial_table.h"

int main() {
  const char* count_text = std::getenv("BENCH_TEST_COUNT");
  const std::size_t count = count_text != nullptr ? std::strtoul(count_text, nullptr, 10) : 100;
  static std::vector<std::string> names;
  names.reserve(count);
  char name[32];
  for (std::size_t i = 0; i < count; ++i) {
    std::snprintf(name, sizeof name, "trivial_%06zu", i);
    names.emplace_back(name);
  }
  bench::run_trivial_tests(names);
  return 0;
}
