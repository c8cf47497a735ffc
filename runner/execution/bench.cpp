#include "runner/execution/bench.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace runner {

double sum(std::span<const double> samples) {
  // Partial sums that never overlap, so that no bit of any sample is lost.
  std::vector<double> partials;
  for (double x : samples) {
    std::size_t kept = 0;
    for (double y : partials) {
      if (std::abs(x) < std::abs(y)) std::swap(x, y);
      const double hi = x + y;
      const double lo = y - (hi - x);
      if (lo != 0.0) partials[kept++] = lo;
      x = hi;
    }
    partials.resize(kept);
    partials.push_back(x);
  }
  double total = 0.0;
  for (double partial : partials) total += partial;
  return total;
}

double sample_min(std::span<const double> samples) {
  double result = samples.front();
  for (double x : samples) result = std::fmin(result, x);
  return result;
}

double sample_max(std::span<const double> samples) {
  double result = samples.front();
  for (double x : samples) result = std::fmax(result, x);
  return result;
}

namespace {

// A key whose signed order is the IEEE total order of the doubles: negative
// values have their magnitude bits flipped.
std::int64_t total_order_key(double value) {
  const auto bits = std::bit_cast<std::int64_t>(value);
  return bits ^ static_cast<std::int64_t>(static_cast<std::uint64_t>(bits >> 63) >> 1);
}

}  // namespace

double percentile(std::span<const double> samples, double pct) {
  if (samples.size() == 1) return samples.front();
  std::vector<double> sorted(samples.begin(), samples.end());
  std::sort(sorted.begin(), sorted.end(),
            [](double a, double b) { return total_order_key(a) < total_order_key(b); });
  const std::size_t last = sorted.size() - 1;
  if (pct == 100.0) return sorted[last];
  const double rank = pct / 100.0 * static_cast<double>(last);
  const auto lower = static_cast<std::size_t>(std::floor(rank));
  if (lower >= last) return sorted[last];
  return sorted[lower] + (sorted[lower + 1] - sorted[lower]) * (rank - static_cast<double>(lower));
}

double median(std::span<const double> samples) {
  return percentile(samples, 50.0);
}

std::size_t mb_per_s(std::uint64_t bytes, double median) {
  constexpr double kBeyondU64 = 18446744073709551616.0;  // 2^64
  std::uint64_t whole_ns = 0;
  if (median >= kBeyondU64) {
    whole_ns = std::numeric_limits<std::uint64_t>::max();
  } else if (median > 0) {
    whole_ns = static_cast<std::uint64_t>(median);
  }
  whole_ns = std::max<std::uint64_t>(whole_ns, 1);
  return static_cast<std::size_t>(bytes * 1000 / whole_ns);
}

}  // namespace runner

namespace itest {

bool BenchSampler::record(std::chrono::nanoseconds batch_time) {
  spent_ += batch_time;
  const bool out_of_budget = spent_ >= limits_.budget;
  if (warming_up_) {
    if (batch_time < limits_.sample_target && !out_of_budget) {
      // Aim a little past the target; grow at least by half, at most tenfold.
      const double factor =
          batch_time.count() > 0
              ? std::clamp(1.2 * limits_.sample_target.count() / batch_time.count(), 1.5, 10.0)
              : 10.0;
      batch_size_ = std::max(batch_size_ + 1, static_cast<std::uint64_t>(batch_size_ * factor));
      return false;
    }
    if (spent_ < limits_.warm_up) return false;
    warming_up_ = false;
    // Slow code has used up the budget while warming up: this batch is the only sample.
    if (!out_of_budget) return false;
  }
  samples_.push_back(static_cast<double>(batch_time.count()) / static_cast<double>(batch_size_));
  return samples_.size() >= limits_.sample_count || out_of_budget;
}

SampleSummary summarize(std::span<const double> samples) {
  return SampleSummary{runner::sum(samples), runner::sample_min(samples), runner::sample_max(samples),
                       runner::median(samples)};
}

}  // namespace itest
