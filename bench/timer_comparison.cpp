// Measures three kernels with BenchTimer::iter and with Google Benchmark's
// default run, in the same process, and prints our median, Google
// Benchmark's time per iteration, their ratio and the wall time each tool
// spent per kernel. Also prints the per-iteration
// cost of the timer's loop and result barrier on code that does nothing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "runner/execution/bench.h"

namespace {

using Clock = std::chrono::steady_clock;

// Inputs live in globals so that the compiler cannot fold them into constants.
std::uint64_t g_seed = 0x9e3779b97f4a7c15ULL;
alignas(64) unsigned char g_source[4096];
alignas(64) unsigned char g_target[4096];
std::vector<int> g_unsorted;
std::vector<int> g_work;

std::uint64_t arithmetic_loop() {
  std::uint64_t x = g_seed;
  for (int i = 0; i < 256; ++i) x = x * 6364136223846793005ULL + 1442695040888963407ULL;
  return x;
}

void copy_4k() {
  std::memcpy(g_target, g_source, sizeof g_target);
}

int sort_1000() {
  g_work.assign(g_unsorted.begin(), g_unsorted.end());
  std::sort(g_work.begin(), g_work.end());
  return g_work[500];
}

struct Kernel {
  const char* name;
  void (*ours)(runner::BenchTimer&);
  void (*theirs)(benchmark::State&);
};

const Kernel kKernels[] = {
    {"arithmetic_loop", [](runner::BenchTimer& t) { t.iter([] { return arithmetic_loop(); }); },
     [](benchmark::State& s) {
       for (auto _ : s) benchmark::DoNotOptimize(arithmetic_loop());
     }},
    {"memcpy_4k",
     [](runner::BenchTimer& t) {
       t.bytes = sizeof g_target;
       t.iter([] { copy_4k(); });
     },
     [](benchmark::State& s) {
       for (auto _ : s) {
         copy_4k();
         benchmark::ClobberMemory();
       }
     }},
    {"sort_1000_ints", [](runner::BenchTimer& t) { t.iter([] { return sort_1000(); }); },
     [](benchmark::State& s) {
       for (auto _ : s) benchmark::DoNotOptimize(sort_1000());
     }},
};

// Keeps the real and CPU time per iteration of the run Google Benchmark
// reports: its one run by default, the "median" aggregate with repetitions.
class Capture : public benchmark::BenchmarkReporter {
 public:
  double real_ns = 0;
  double cpu_ns = 0;
  bool ReportContext(const Context&) override { return true; }
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median") {
        real_ns = run.GetAdjustedRealTime();
        cpu_ns = run.GetAdjustedCPUTime();
      }
    }
  }
};

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// One measurement of a kernel by both tools.
struct Round {
  double ours_ns, real_ns, cpu_ns, ours_seconds, theirs_seconds;
};

Round measure(const Kernel& kernel, bool ours_first) {
  Round round{};
  const auto ours = [&] {
    runner::BenchTimer timer;
    const Clock::time_point start = Clock::now();
    kernel.ours(timer);
    round.ours_seconds = seconds_since(start);
    round.ours_ns = timer.summary->median;
  };
  const auto theirs = [&] {
    Capture capture;
    const Clock::time_point start = Clock::now();
    benchmark::RunSpecifiedBenchmarks(&capture, std::string("^") + kernel.name + "$");
    round.theirs_seconds = seconds_since(start);
    round.real_ns = capture.real_ns;
    round.cpu_ns = capture.cpu_ns;
  };
  if (ours_first) {
    ours();
    theirs();
  } else {
    theirs();
    ours();
  }
  return round;
}

double median_of(const std::vector<Round>& rounds, double Round::*field) {
  std::vector<double> values;
  for (const Round& round : rounds) values.push_back(round.*field);
  return runner::median(values);
}

}  // namespace

// Usage: timer_comparison [--rounds=N] [Google Benchmark flags]. The tools
// take turns going first, round after round, so that a machine whose load
// changes over time affects both alike; the table shows the medians over
// the rounds.
int main(int argc, char** argv) {
  std::mt19937 random(42);
  for (unsigned char& byte : g_source) byte = static_cast<unsigned char>(random());
  g_unsorted.resize(1000);
  std::iota(g_unsorted.begin(), g_unsorted.end(), 0);
  std::shuffle(g_unsorted.begin(), g_unsorted.end(), random);

  benchmark::Initialize(&argc, argv);
  int rounds = 5;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--rounds=", 9) == 0) rounds = std::max(1, std::atoi(argv[i] + 9));
  }
  for (const Kernel& kernel : kKernels) benchmark::RegisterBenchmark(kernel.name, kernel.theirs);

  // The kernels' buffers escape here, so that the barriers keep every copy.
  const unsigned char* buffers[] = {g_source, g_target};
  runner::do_not_optimize(buffers);

  std::printf("medians over %d rounds\n", rounds);
  std::printf("%-16s %12s %12s %12s %9s %9s %8s %8s\n", "kernel", "ours ns", "gb real ns", "gb cpu ns",
              "ours/real", "ours/cpu", "ours s", "gb s");
  for (const Kernel& kernel : kKernels) {
    std::vector<Round> results;
    for (int i = 0; i < rounds; ++i) results.push_back(measure(kernel, i % 2 == 0));
    const double ours = median_of(results, &Round::ours_ns);
    const double real = median_of(results, &Round::real_ns);
    const double cpu = median_of(results, &Round::cpu_ns);
    std::printf("%-16s %12.2f %12.2f %12.2f %9.4f %9.4f %8.3f %8.3f\n", kernel.name, ours, real, cpu,
                ours / real, ours / cpu, median_of(results, &Round::ours_seconds),
                median_of(results, &Round::theirs_seconds));
  }

  // The loop and barrier alone: what the timer adds to every iteration.
  runner::BenchTimer empty;
  empty.iter([] {});
  runner::BenchTimer constant;
  constant.iter([] { return 1; });
  std::printf("timer overhead per iteration: %.3f ns (void code), %.3f ns (returned value)\n",
              empty.summary->median, constant.summary->median);
  benchmark::Shutdown();
}
