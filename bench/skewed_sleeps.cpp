// A suite whose test times are skewed, as real suites are: 60 tests, a few of
// them slow (400 ms) among many fast ones (10-40 ms), the slow ones placed by
// SKEWED_SEED so that different seeds give different suites.
// bench/run-shard-balance runs its shards by count and by time.
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "runner/program/entry.h"

namespace {

constexpr std::size_t kTests = 60;
constexpr std::size_t kSlowTests = 6;

std::array<int, kTests> sleep_milliseconds() {
  const char* seed_text = std::getenv("SKEWED_SEED");
  std::uint64_t state = seed_text ? std::strtoull(seed_text, nullptr, 10) : 1;
  const auto next = [&] {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return static_cast<std::size_t>(state >> 33);
  };
  std::array<int, kTests> milliseconds{};
  for (int& ms : milliseconds) ms = 10 + static_cast<int>(next() % 31);
  for (std::size_t slow = 0; slow < kSlowTests;) {
    int& ms = milliseconds[next() % kTests];
    if (ms == 400) continue;
    ms = 400;
    ++slow;
  }
  return milliseconds;
}

const std::array<int, kTests> kSleeps = sleep_milliseconds();

template <std::size_t I>
runner::TestResult sleeper() {
  std::this_thread::sleep_for(std::chrono::milliseconds(kSleeps[I]));
  return runner::TestResult::success();
}

template <std::size_t... I>
constexpr std::array<runner::TestFunction, kTests> sleepers(std::index_sequence<I...>) {
  return {sleeper<I>...};
}

}  // namespace

int main() {
  static const auto bodies = sleepers(std::make_index_sequence<kTests>());
  std::vector<std::string> names(kTests);
  std::vector<runner::TestDescriptor> descriptors(kTests);
  std::vector<const runner::TestDescriptor*> registry;
  for (std::size_t i = 0; i < kTests; ++i) {
    names[i] = "skewed::t" + std::to_string(100 + i).substr(1);
    descriptors[i].name = names[i];
    descriptors[i].kind = runner::TestKind::Unit;
    descriptors[i].run = runner::RunFunction::of_test(bodies[i]);
    registry.push_back(&descriptors[i]);
  }
  runner::run_registered_tests(registry);
  return 0;
}
