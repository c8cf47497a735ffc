/*
 * Checks the benchmark statistics on small inputs with known answers, then the sampler and the
 * timer built on them. The sampler tests feed it made-up durations through simulate, so they need
 * no real clock and their sample counts are exact. The timer test in automatic mode does run real
 * code, and therefore checks only bounds and the order of the figures.
 */
#include "runner/execution/bench.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <vector>

namespace runner {
namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;
using std::chrono::seconds;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(Percentile, InterpolatesBetweenSortedSamples) {
  const std::vector<double> unsorted = {3, 1, 4, 2};
  EXPECT_EQ(percentile(unsorted, 0), 1.0);
  // Four sorted samples span three gaps, so 25 percent lies at 0.25 * 3 = 0.75 of the way from 1
  // to 2.
  EXPECT_EQ(percentile(unsorted, 25), 1.75);
  EXPECT_EQ(percentile(unsorted, 50), 2.5);
  EXPECT_EQ(median(unsorted), 2.5);
  EXPECT_EQ(percentile(unsorted, 100), 4.0);
  EXPECT_EQ(percentile(std::vector<double>{7}, 30), 7.0);
  // Total order: -0 before +0, NaN after infinity, negative NaN before everything.
  EXPECT_FALSE(std::signbit(percentile(std::vector<double>{0.0, -0.0}, 100)));
  EXPECT_EQ(percentile(std::vector<double>{kNaN, 3, 1}, 0), 1.0);
  EXPECT_TRUE(std::isnan(percentile(std::vector<double>{kNaN, kInf, 1}, 100)));
  EXPECT_EQ(percentile(std::vector<double>{-kNaN, kInf, 1}, 100), kInf);
}

TEST(Sum, LosesNoBitOfAnySample) {
  // Adding from left to right would give 0, because the 1 is lost next to 1e100 before the large
  // values cancel.
  EXPECT_EQ(sum(std::vector<double>{1e100, 1.0, -1e100}), 1.0);
  // Each 1e-16 alone vanishes next to 1.0; together they reach the next double.
  EXPECT_EQ(sum(std::vector<double>{1.0, 1e-16, 1e-16}), std::nextafter(1.0, 2.0));
  EXPECT_EQ(sum(std::vector<double>{2.5}), 2.5);
}

TEST(MinMax, NaNNeverReplacesANumber) {
  struct Case {
    std::vector<double> samples;
    double min, max;
  };
  // NaN stands first, in the middle and last, since a plain comparison loop could keep a NaN it
  // starts from.
  for (const Case& c : {Case{{3, 1, 4, 2}, 1, 4}, Case{{kNaN, 2, 1}, 1, 2}, Case{{1, kNaN, 3}, 1, 3},
                        Case{{-kInf, 5, kNaN}, -kInf, 5}}) {
    EXPECT_EQ(sample_min(c.samples), c.min);
    EXPECT_EQ(sample_max(c.samples), c.max);
  }
  EXPECT_TRUE(std::isnan(sample_min(std::vector<double>{kNaN})));
}

TEST(Summarize, FillsEveryField) {
  const SampleSummary s = summarize(std::vector<double>{3, 1, 4, 2});
  EXPECT_EQ(s.sum, 10.0);
  EXPECT_EQ(s.min, 1.0);
  EXPECT_EQ(s.max, 4.0);
  EXPECT_EQ(s.median, 2.5);
}

TEST(MbPerS, MedianCountsAsAWholeNumberOfAtLeastOne) {
  struct Case {
    std::uint64_t bytes;
    double median;
    std::size_t expected;
  };
  // The median is cut to a whole number and raised to at least 1: 999.9 becomes 999, and 1000 *
  // 1000 / 999 gives 1001, while 0.4, -3 and NaN count as 1. A median of 1e30 must come out as 0
  // instead of overflowing the conversion.
  for (const Case& c :
       {Case{1000, 250, 4000}, Case{1000, 0.4, 1000000}, Case{1000, 0, 1000000}, Case{1000, -3, 1000000},
        Case{1000, kNaN, 1000000}, Case{1000, 999.9, 1001}, Case{1000, 1e30, 0}, Case{0, 250, 0}}) {
    EXPECT_EQ(mb_per_s(c.bytes, c.median), c.expected) << c.bytes << " bytes at " << c.median << " ns";
  }
}

// Feeds the sampler batches that take `per_iteration` each; returns the total time spent.
nanoseconds simulate(BenchSampler& sampler, nanoseconds per_iteration) {
  nanoseconds spent{0};
  bool done = false;
  // The guard ends the loop if the sampler keeps asking for more, so that a sampler that runs on
  // fails the check below instead of hanging the test.
  for (int guard = 0; !done && guard < 10000; ++guard) {
    const nanoseconds batch = per_iteration * static_cast<long long>(sampler.batch_size());
    spent += batch;
    done = sampler.record(batch);
  }
  EXPECT_TRUE(done);
  return spent;
}

TEST(BenchSampler, FastCodeGetsFullSamplesOfAtLeastTheTarget) {
  const SamplingLimits limits;
  BenchSampler sampler(limits);
  const nanoseconds spent = simulate(sampler, nanoseconds(10));
  ASSERT_EQ(sampler.samples().size(), limits.sample_count);
  for (double s : sampler.samples()) EXPECT_EQ(s, 10.0);
  const nanoseconds batch = nanoseconds(10) * static_cast<long long>(sampler.batch_size());
  EXPECT_GE(batch, limits.sample_target);
  EXPECT_LE(batch, 2 * limits.sample_target);
  EXPECT_GE(spent, limits.warm_up + batch * static_cast<long long>(limits.sample_count));
  // Twice the warm-up and twice the sampling time leave room for the growing batches, while still
  // bounding what the sampler may spend beyond its full set of samples.
  EXPECT_LE(spent, 2 * limits.warm_up + 2 * batch * static_cast<long long>(limits.sample_count));
}

TEST(BenchSampler, SlowCodeStopsAtTheBudgetWithAtLeastOneSample) {
  const SamplingLimits limits;
  struct Case {
    nanoseconds per_iteration;
    std::size_t samples;
    nanoseconds spent;
  };
  // At 100 ms per iteration, 3 s hold 30 batches, of which 29 become samples; at 1 s, two of three
  // do. A single 10 s iteration overruns the budget at once, and its one batch has to serve as the
  // sample.
  for (const Case& c : {Case{milliseconds(100), 29, seconds(3)}, Case{seconds(1), 2, seconds(3)},
                        Case{seconds(10), 1, seconds(10)}}) {
    BenchSampler sampler(limits);
    EXPECT_EQ(simulate(sampler, c.per_iteration), c.spent);
    EXPECT_EQ(sampler.samples().size(), c.samples);
    EXPECT_EQ(sampler.batch_size(), 1u);
  }
}

TEST(BenchSampler, ClockTooCoarseForOneIterationStillGrowsTheBatch) {
  BenchSampler sampler;
  // A reading of zero gives no rate to work out a batch size from. Seven of them must lead to 10^7
  // iterations, as growing tenfold each time from a batch of one does.
  for (int i = 0; i < 7; ++i) EXPECT_FALSE(sampler.record(nanoseconds(0)));
  EXPECT_EQ(sampler.batch_size(), 10'000'000u);
}

TEST(BenchTimer, AutoModeStoresASummaryOfTheSamples) {
  BenchTimer timer;
  std::uint64_t calls = 0;
  const auto start = std::chrono::steady_clock::now();
  timer.iter([&] { return ++calls; });
  // Ended by the sampling budget (3 s) at the latest, whatever the machine's
  // load; the bound leaves that several times over and still catches a
  // sampler that runs on.
  EXPECT_LT(std::chrono::steady_clock::now() - start, seconds(15));
  ASSERT_TRUE(timer.summary);
  const SampleSummary& s = *timer.summary;
  EXPECT_GT(s.min, 0.0);
  EXPECT_LE(s.min, s.median);
  EXPECT_LE(s.median, s.max);
  // No sample is below the minimum, so the sum of at least 50 samples cannot be less than 50 times
  // it.
  EXPECT_GE(s.sum, 50 * s.min);
  EXPECT_GT(calls, 1000u);
}

TEST(BenchTimer, SingleModeRunsTheCodeOnce) {
  BenchTimer timer;
  timer.mode = BenchMode::Single;
  int calls = 0;
  timer.iter([&] { ++calls; });
  EXPECT_EQ(calls, 1);
  // The missing summary is what tells a single call from a measurement.
  EXPECT_FALSE(timer.summary);
}

}  // namespace
}  // namespace runner
