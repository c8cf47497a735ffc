/*
 * Runs the comparison over a table of small sample sets and checks the verdict, the p-value and
 * the ratio of medians for each. The rows cover both directions of change, differences too weak to
 * count, and the inputs for which the p-value stays at 1.
 */
#include "runner/execution/bench_comparison.h"

#include <gtest/gtest.h>

#include <vector>

namespace runner {
namespace {

using Samples = std::vector<double>;
using Verdict = BenchComparison::Verdict;

// p-values as the usual statistics packages give them for the normal approximation with
// continuity correction (e.g. 0.0122 for two fully separated samples of five).
TEST(BenchComparison, TellsFasterSlowerAndNoChangeByTheUTest) {
  struct Case {
    const char* what;
    Samples before, now;
    Verdict verdict;
    double p_value;
    double ratio;
  };
  // In the interleaved row the earlier run holds ranks 1, 3, 5, 7 and 9, so u is 25 - 15 = 10
  // against a mean of 12.5 and z only 2 / 4.787. The last row expects a ratio of 1, not 9, because
  // the comparison returns before it takes medians.
  const std::vector<Case> cases = {
      {"every sample slower", {1, 2, 3, 4, 5}, {6, 7, 8, 9, 10}, Verdict::Slower, 0.012186, 8.0 / 3},
      {"every sample faster", {6, 7, 8, 9, 10}, {1, 2, 3, 4, 5}, Verdict::Faster, 0.012186, 3.0 / 8},
      {"interleaved", {1, 2, 3, 4, 5}, {1.5, 2.5, 3.5, 4.5, 5.5}, Verdict::NoChange, 0.676103, 3.5 / 3},
      {"ties", {10, 10, 11, 11, 12, 12}, {10, 11, 12, 13, 13, 14}, Verdict::NoChange, 0.163584, 12.5 / 11},
      {"all equal", {4, 4, 4}, {4, 4, 4}, Verdict::NoChange, 1, 1},
      {"too few samples", {1}, {9, 9, 9}, Verdict::NoChange, 1, 1},
  };
  for (const Case& c : cases) {
    const BenchComparison result = compare_benchmark(c.before, c.now);
    EXPECT_EQ(verdict_word(result.verdict), verdict_word(c.verdict)) << c.what;
    EXPECT_NEAR(result.p_value, c.p_value, 1e-6) << c.what;
    EXPECT_NEAR(result.ratio, c.ratio, 1e-9) << c.what;
  }
}

}  // namespace
}  // namespace runner
