// The names of the trivial tests that the throughput programs run: the same
// 10,000 names in all three, zero-padded so they sort in registration order.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace throughput {

constexpr int kTestCount = 10000;

inline std::vector<std::string> test_names() {
  std::vector<std::string> names;
  names.reserve(kTestCount);
  char name[32];
  for (int i = 0; i < kTestCount; ++i) {
    std::snprintf(name, sizeof name, "trivial_%05d", i);
    names.emplace_back(name);
  }
  return names;
}

}  // namespace throughput
