// The timer a benchmark function receives. A benchmark calls `iter` once
// with the code to measure; run as a plain test (without --bench) the code
// runs once. `do_not_optimize` keeps a computed value from being optimised away.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <type_traits>
#include <vector>

namespace itest {

// Nanoseconds per iteration over the samples of one measurement.
struct SampleSummary {
  double sum = 0;
  double min = 0;
  double max = 0;
  double median = 0;
};

// Makes the optimiser assume that `value` is read, so the code computing it
// cannot be dropped; costs no instruction beyond keeping the value around.
template <class T>
inline void do_not_optimize(const T& value) {
#if defined(__GNUC__)
  __asm__ __volatile__("" : : "r,m"(value) : "memory");
#else
  static_cast<void>(*static_cast<const volatile char*>(static_cast<const volatile void*>(&value)));
#endif
}

// Makes the optimiser assume that all memory may have been read and written.
inline void clobber_memory() {
#if defined(__GNUC__)
  __asm__ __volatile__("" : : : "memory");
#endif
}

// How many batches of how many iterations a measurement takes. Fed the
// duration of each batch, it grows the batch until one lasts `sample_target`
// and the warm-up has passed, then takes `sample_count` samples, and stops
// early once `budget` has been spent, keeping at least one sample, so that
// even code that takes seconds per call ends after about `budget`.
// A sample lasts about a millisecond: long enough to carry its share of the
// machine's regular interruptions (timer ticks, device interrupts), as a long
// run does, so that the median agrees with the mean of one long run; short
// enough that a hundred samples stay far below a second.
struct SamplingLimits {
  std::chrono::nanoseconds sample_target = std::chrono::milliseconds(1);
  std::chrono::nanoseconds warm_up = std::chrono::milliseconds(20);
  std::chrono::nanoseconds budget = std::chrono::seconds(3);
  std::size_t sample_count = 100;
};

class BenchSampler {
 public:
  explicit BenchSampler(SamplingLimits limits = {}) : limits_(limits) {}

  std::uint64_t batch_size() const { return batch_size_; }
  // Records one batch of `batch_size()` iterations; returns true when done.
  bool record(std::chrono::nanoseconds batch_time);
  // Nanoseconds per iteration, one entry per sample.
  const std::vector<double>& samples() const { return samples_; }

 private:
  SamplingLimits limits_;
  std::uint64_t batch_size_ = 1;
  bool warming_up_ = true;
  std::chrono::nanoseconds spent_{0};
  std::vector<double> samples_;
};

enum class BenchMode { Auto, Single };

struct BenchTimer {
  BenchMode mode = BenchMode::Auto;
  std::optional<SampleSummary> summary;
  std::vector<double> samples;  // nanoseconds per iteration, in the order taken
  std::uint64_t bytes = 0;      // processed by one iteration, for the throughput figure

  // Auto: measures `code` and stores the summary of its nanosecond-per-
  // iteration samples. Single: runs `code` once, as a quick test.
  template <class F>
  void iter(F&& code, SamplingLimits limits = {});
};

namespace bench_detail {
template <class F>
inline void run_once(F& code) {
  if constexpr (std::is_void_v<std::invoke_result_t<F&>>) {
    code();
    clobber_memory();
  } else {
    do_not_optimize(code());
  }
}
}  // namespace bench_detail

SampleSummary summarize(std::span<const double> samples);

template <class F>
void BenchTimer::iter(F&& code, SamplingLimits limits) {
  if (mode == BenchMode::Single) {
    bench_detail::run_once(code);
    return;
  }
  BenchSampler sampler(limits);
  bool done = false;
  while (!done) {
    const std::uint64_t n = sampler.batch_size();
    const auto start = std::chrono::steady_clock::now();
    for (std::uint64_t i = 0; i < n; ++i) bench_detail::run_once(code);
    done = sampler.record(std::chrono::steady_clock::now() - start);
  }
  summary = summarize(sampler.samples());
  samples = sampler.samples();
}

}  // namespace itest
