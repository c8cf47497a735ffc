// Whether a benchmark got faster or slower than in an earlier run: the
// Mann-Whitney U test on the two runs' samples (nanoseconds per iteration),
// which asks nothing of their distribution, as timings are rarely normal.
#pragma once

#include <span>
#include <string_view>

namespace runner {

struct BenchComparison {
  enum class Verdict { Faster, Slower, NoChange };
  Verdict verdict = Verdict::NoChange;
  double p_value = 1;  // two-sided
  double ratio = 1;    // median now / median before
};

// "faster" or "slower" when the samples differ at p < 0.05, else "no change". The p-value comes
// from the normal approximation with the correction for ties and for continuity; fewer than
// two samples on either side compare as no change.
BenchComparison compare_benchmark(std::span<const double> before, std::span<const double> now);

std::string_view verdict_word(BenchComparison::Verdict verdict);

}  // namespace runner
