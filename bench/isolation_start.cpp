// A program of BENCH_TEST_COUNT trivial tests (default 100), named trivial_000000 and up, for
// bench/run-isolation-start: what one isolated child costs as the program grows. With
// BENCH_MAIN_MIB, `main` first allocates and touches that many MiB, as a program that loads
// its data before the run (bench/run-fork-server-memory).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/trivial_table.h"

int main() {
  static std::vector<char> data;
  if (const char* mib = std::getenv("BENCH_MAIN_MIB")) data.assign(std::strtoul(mib, nullptr, 10) << 20, 1);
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
