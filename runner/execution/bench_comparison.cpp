/*
 * Decides whether two sets of timings differ by comparing ranks instead of values. Both sets are
 * sorted together, the ranks of the earlier run are summed, and the distance of that sum from what
 * chance would give becomes a two-sided p-value. The medians then supply the ratio and the
 * direction of a significant change.
 */
#include "runner/execution/bench_comparison.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "runner/execution/bench.h"

namespace runner {
namespace {

constexpr double kSignificance = 0.05;

// The sum of the ranks of `before`'s samples in both samples together (ties take their mean
// rank), and the tie correction's sum of t^3 - t over the groups of equal values.
struct Ranks {
  double before_sum = 0;
  double ties = 0;
};

Ranks rank(std::span<const double> before, std::span<const double> now) {
  std::vector<std::pair<double, bool>> all;  // value, from `before`
  all.reserve(before.size() + now.size());
  for (const double value : before) all.emplace_back(value, true);
  for (const double value : now) all.emplace_back(value, false);
  std::sort(all.begin(), all.end());
  Ranks ranks;
  for (std::size_t first = 0; first < all.size();) {
    std::size_t end = first;
    while (end < all.size() && all[end].first == all[first].first) ++end;
    const double group = static_cast<double>(end - first);
    // The group fills the zero-based places first to end - 1, which are ranks first + 1 to end: a
    // pair at places 2 and 3 shares (3 + 4) / 2 = 3.5.
    const double mean_rank = (static_cast<double>(first + 1) + static_cast<double>(end)) / 2;
    for (std::size_t i = first; i < end; ++i) {
      if (all[i].second) ranks.before_sum += mean_rank;
    }
    ranks.ties += group * group * group - group;
    first = end;
  }
  return ranks;
}

}  // namespace

BenchComparison compare_benchmark(std::span<const double> before, std::span<const double> now) {
  BenchComparison result;
  if (before.size() < 2 || now.size() < 2) return result;
  result.ratio = median(now) / median(before);
  const double n1 = static_cast<double>(before.size());
  const double n2 = static_cast<double>(now.size());
  const double n = n1 + n2;
  const Ranks ranks = rank(before, now);
  // For 1 to 5 before and 6 to 10 now the rank sum is 15, so u is 0 against a mean of 12.5. The
  // variance is 22.92, z is 12 / 4.787 = 2.507 and p about 0.0122.
  const double u = ranks.before_sum - n1 * (n1 + 1) / 2;
  const double mean = n1 * n2 / 2;
  const double variance = n1 * n2 / 12 * ((n + 1) - ranks.ties / (n * (n - 1)));
  // With a single group the tie term equals n + 1: for six equal samples 210 / 30 = 7 cancels 7.
  // Returning here avoids a division by zero and leaves p at 1.
  if (variance <= 0) return result;  // every sample equal
  const double z = std::max(0.0, std::abs(u - mean) - 0.5) / std::sqrt(variance);
  result.p_value = std::erfc(z / std::sqrt(2.0));
  if (result.p_value < kSignificance) {
    result.verdict =
        median(now) < median(before) ? BenchComparison::Verdict::Faster : BenchComparison::Verdict::Slower;
  }
  return result;
}

std::string_view verdict_word(BenchComparison::Verdict verdict) {
  switch (verdict) {
    case BenchComparison::Verdict::Faster: return "faster";
    case BenchComparison::Verdict::Slower: return "slower";
    case BenchComparison::Verdict::NoChange: break;
  }
  return "no change";
}

}  // namespace runner
