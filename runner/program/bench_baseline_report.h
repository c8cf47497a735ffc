// With the run history, a `--bench` run closes with each benchmark set against an earlier run's:
// faster, slower or no change by the Mann-Whitney U test, with the ratio of the medians.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/output_stream.h"
#include "runner/core/run_observer.h"

namespace runner {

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
