/*
 * Splits tests over shards greedily by weight. Missing times are first filled in with the median,
 * then test indices are ordered by falling weight, and each test goes to the shard with the
 * smallest load so far. The result is indexed by test, not by that order.
 */
#include "runner/selection/time_shards.h"

#include <algorithm>
#include <numeric>

namespace runner {
namespace {

double median_of_recorded(std::span<const std::optional<double>> seconds) {
  std::vector<double> recorded;
  for (const std::optional<double>& value : seconds) {
    if (value) recorded.push_back(*value);
  }
  if (recorded.empty()) return 1.0;
  std::sort(recorded.begin(), recorded.end());
  const std::size_t middle = recorded.size() / 2;
  return recorded.size() % 2 == 1 ? recorded[middle] : (recorded[middle - 1] + recorded[middle]) / 2;
}

}  // namespace

std::vector<std::size_t> shards_by_time(std::span<const std::optional<double>> seconds, std::size_t total) {
  const double unrecorded = median_of_recorded(seconds);
  std::vector<double> weight(seconds.size());
  for (std::size_t i = 0; i < seconds.size(); ++i) weight[i] = seconds[i].value_or(unrecorded);

  std::vector<std::size_t> longest_first(seconds.size());
  std::iota(longest_first.begin(), longest_first.end(), std::size_t{0});
  // The sort must be stable: equal weights keep index order, on which the tie rule rests.
  std::stable_sort(longest_first.begin(), longest_first.end(),
                   [&](std::size_t a, std::size_t b) { return weight[a] > weight[b]; });

  // Needs a total of at least 1 when there are tests, since each test indexes into load.
  std::vector<double> load(total, 0.0);
  std::vector<std::size_t> shard(seconds.size());
  for (const std::size_t test : longest_first) {
    // min_element keeps the first of equal loads: the lower shard.
    const auto lightest = static_cast<std::size_t>(std::min_element(load.begin(), load.end()) - load.begin());
    shard[test] = lightest;
    load[lightest] += weight[test];
  }
  return shard;
}

}  // namespace runner
