#include "runner/selection/time_shards.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <optional>
#include <vector>

namespace runner {
namespace {

using Seconds = std::vector<std::optional<double>>;
using Shards = std::vector<std::size_t>;

TEST(ShardsByTime, DealsTheLongestFirstToTheLightestShard) {
  struct Case {
    const char* what;
    Seconds seconds;
    std::size_t total;
    Shards expected;
  };
  constexpr std::nullopt_t none = std::nullopt;
  const std::vector<Case> cases = {
      {"one slow test has a shard to itself", {1, 1, 9, 1, 1, 1}, 2, {1, 1, 0, 1, 1, 1}},
      {"a tie goes to the earlier test and the lower shard", {2, 2, 2, 2}, 2, {0, 1, 0, 1}},
      {"an unrecorded test counts as the median", {10, none, 10, 2}, 2, {0, 1, 0, 1}},
      {"nothing recorded: dealt out in order", {none, none, none}, 2, {0, 1, 0}},
      {"more shards than tests", {5, 1}, 4, {0, 1}},
      {"no tests", {}, 3, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(shards_by_time(c.seconds, c.total), c.expected) << c.what;
}

// On skewed times (a few slow tests among many fast ones) the slowest of 3 shards stays
// within 15 % of a third of the total. The times are given, not measured: the bound is on the
// packing's arithmetic alone, the same on any machine at any load.
TEST(ShardsByTime, SkewedTimesEndTogether) {
  Seconds seconds;
  for (int i = 0; i < 300; ++i) seconds.push_back(i % 50 == 0 ? 20.0 : 0.1 + (i % 7) * 0.05);
  const double total = std::accumulate(seconds.begin(), seconds.end(), 0.0,
                                       [](double sum, const std::optional<double>& s) { return sum + *s; });
  const Shards shard = shards_by_time(seconds, 3);
  std::vector<double> load(3, 0.0);
  for (std::size_t i = 0; i < seconds.size(); ++i) load[shard[i]] += *seconds[i];
  EXPECT_LE(*std::max_element(load.begin(), load.end()), 1.15 * total / 3);
}

}  // namespace
}  // namespace runner
