// With the run history, a `--bench` run closes with each benchmark set against an earlier run's:
// faster, slower or no change by the Mann-Whitney U test, with the ratio of the medians.
#pragma once

#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/output_stream.h"
#include "runner/core/run_observer.h"
#include "runner/execution/bench_comparison.h"

namespace runner {

// A benchmark's samples now against its samples in the baseline: the comparison, or why there is
// none ("not measured there", "too few samples to compare").
struct BaselineComparison {
  std::string_view missing;  // empty when compared
  double before_median = 0;
  BenchComparison comparison;
};
BaselineComparison compare_with_baseline(const std::map<std::string, std::vector<double>>& baseline,
                                         std::string_view name, std::span<const double> now);

class BenchBaselineReport final : public RunObserver {
 public:
  // `baseline`: each benchmark's samples in the earlier run; `described`: which run that is.
  BenchBaselineReport(std::map<std::string, std::vector<double>> baseline, std::string described,
                      platform::OutputStream& out);

  IoError test_finished(const TestCompletion& completion, const RunSummary& before) override;
  IoError run_finished(const RunSummary& summary) override;

 private:
  std::map<std::string, std::vector<double>> baseline_;
  std::string described_;
  platform::OutputStream& out_;
  std::string lines_;
};

}  // namespace runner
