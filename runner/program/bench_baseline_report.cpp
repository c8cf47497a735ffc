/*
 * Turns each measured benchmark into one line of text as it finishes and holds the lines back
 * until the run ends, when they go out in a single write under one heading. The comparison gives
 * either a reason or figures, and a non-empty reason decides the wording.
 */
#include "runner/program/bench_baseline_report.h"

#include <span>
#include <string_view>

#include "runner/execution/bench.h"
#include "runner/reports/formatters/duration_text.h"

namespace runner {
namespace {

// The line of one benchmark: "NAME: slower, 1.23x the median (p = 0.004)".
std::string bench_baseline_line(std::string_view name, const BaselineComparison& compared) {
  if (!compared.missing.empty()) return std::string(name) + ": " + std::string(compared.missing) + "\n";
  const BenchComparison& comparison = compared.comparison;
  // Three decimals would show 0.0004 as "p = 0.000", so smaller values are given as a bound.
  const std::string p =
      comparison.p_value < 0.001 ? "p < 0.001" : "p = " + fixed_decimals(comparison.p_value, 3);
  return std::string(name) + ": " + std::string(verdict_word(comparison.verdict)) + ", " +
         fixed_decimals(comparison.ratio, 2) + "x the median (" + p + ")\n";
}

}  // namespace

BaselineComparison compare_with_baseline(const std::map<std::string, std::vector<double>>& baseline,
                                         std::string_view name, std::span<const double> now) {
  BaselineComparison compared;
  const auto found = baseline.find(std::string(name));
  if (found == baseline.end()) {
    // The reason is a view, which stays valid in the returned copy because it points to a literal.
    compared.missing = "not measured there";
  } else if (found->second.size() < 2 || now.size() < 2) {
    // Both sides need two samples: 1 before and 50 now ends here.
    compared.missing = "too few samples to compare";
  } else {
    compared.before_median = median(found->second);
    compared.comparison = compare_benchmark(found->second, now);
  }
  return compared;
}

// The stream is held by reference and must outlive the report.
BenchBaselineReport::BenchBaselineReport(std::map<std::string, std::vector<double>> baseline,
                                         std::string described, platform::OutputStream& out)
    : baseline_(std::move(baseline)), described_(std::move(described)), out_(out) {}

IoError BenchBaselineReport::test_finished(const TestCompletion& completion, const RunSummary& /*before*/) {
  // Other outcomes leave no line.
  if (completion.outcome.kind != TestOutcome::Kind::Measured) return {};
  const std::string_view name = completion.descriptor.name;
  lines_ += bench_baseline_line(
      name, compare_with_baseline(baseline_, name, completion.outcome.measurement.samples));
  return {};
}

IoError BenchBaselineReport::run_finished(const RunSummary& /*summary*/) {
  // Without a measured benchmark, the heading is left out too.
  if (lines_.empty()) return {};
  return out_.write("benchmarks against " + described_ + ":\n" + lines_);
}

}  // namespace runner
