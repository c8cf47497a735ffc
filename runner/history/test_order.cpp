#include "runner/history/test_order.h"

#include <algorithm>

namespace runner::history {
namespace {

bool failed_last_time(const TestDescriptor* test, const std::map<std::string, LatestResult>& latest) {
  const auto found = latest.find(std::string(test->name));
  return found != latest.end() && found->second.failed;
}

// The median of the recorded durations of these tests (the lower middle of an even count); zero
// when none has one.
Duration median_duration(const PlannedTests& tests, const std::map<std::string, Duration>& durations) {
  std::vector<Duration> known;
  for (const TestDescriptor* test : tests) {
    if (const auto found = durations.find(std::string(test->name)); found != durations.end()) {
      known.push_back(found->second);
    }
  }
  if (known.empty()) return Duration::zero();
  const auto middle = known.begin() + static_cast<std::ptrdiff_t>((known.size() - 1) / 2);
  std::nth_element(known.begin(), middle, known.end());
  return *middle;
}

}  // namespace

void order_failed_first(PlannedTests& tests, const std::map<std::string, LatestResult>& latest) {
  std::stable_partition(tests.begin(), tests.end(),
                        [&](const TestDescriptor* test) { return failed_last_time(test, latest); });
}

void order_slow_first(PlannedTests& tests, const std::map<std::string, Duration>& durations) {
  const Duration unknown = median_duration(tests, durations);
  std::vector<std::pair<Duration, const TestDescriptor*>> keyed;
  keyed.reserve(tests.size());
  for (const TestDescriptor* test : tests) {
    const auto found = durations.find(std::string(test->name));
    keyed.emplace_back(found == durations.end() ? unknown : found->second, test);
  }
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  for (std::size_t i = 0; i < tests.size(); ++i) tests[i] = keyed[i].second;
}

std::size_t keep_only_failed(PlannedTests& tests, const std::map<std::string, LatestResult>& latest) {
  return std::erase_if(tests, [&](const TestDescriptor* test) { return !failed_last_time(test, latest); });
}

}  // namespace runner::history
