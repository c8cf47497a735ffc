// The statistics of a benchmark's timing samples; the timer itself is public.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "itest/bench_timer.h"
#include "runner/core/events.h"

namespace runner {

using itest::BenchMode;
using itest::BenchSampler;
using itest::BenchTimer;
using itest::clobber_memory;
using itest::do_not_optimize;
using itest::SampleSummary;
using itest::SamplingLimits;
using itest::summarize;

// Statistics of non-empty sample lists.
double sum(std::span<const double> samples);         // exact up to the final rounding
double sample_min(std::span<const double> samples);  // a NaN never replaces a number
double sample_max(std::span<const double> samples);
double percentile(std::span<const double> samples, double pct);  // 0 <= pct <= 100
double median(std::span<const double> samples);

// Megabytes (10^6 bytes) per second for `bytes` per iteration at `median`
// nanoseconds per iteration; the median counts as a whole number of at least 1.
std::size_t mb_per_s(std::uint64_t bytes, double median);

}  // namespace runner
