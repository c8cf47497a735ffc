/*
 * Formats a benchmark's median, its spread (max minus min) and, when it is not zero, its
 * throughput.
 */
#include "runner/reports/formatters/bench_text.h"

#include <cmath>
#include <cstdint>

#include "runner/reports/formatters/duration_text.h"

namespace runner {
namespace {

std::string zero_padded(std::string text, std::size_t width) {
  if (text.size() < width) text.insert(0, width - text.size(), '0');
  return text;
}

std::string right_aligned(std::string text, std::size_t width) {
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

}  // namespace

std::string grouped_nanoseconds(double n) {
  std::string out;
  bool written = false;
  // Once a group is written, later ones are written even when zero, padded to three digits:
  // 1000005.5 gives "1," then "000," then "005.50".
  for (const double power : {1e9, 1e6, 1e3}) {
    if (written || n / power >= 1) {
      const auto whole = std::to_string(static_cast<std::uint64_t>(n / power));
      out += written ? zero_padded(whole, 3) : whole;
      out += ',';
      written = true;
    }
    n = std::fmod(n, power);
  }
  const auto units = fixed_decimals(n, 2);
  // Six characters are three digits, the point and two decimals.
  out += written ? zero_padded(units, 6) : units;
  return out;
}

std::string benchmark_text(const BenchMeasurement& measurement) {
  const auto& summary = measurement.summary;
  // Fourteen characters hold "999,999,999.99"; a longer median is not cut and pushes the rest to
  // the right.
  std::string text = right_aligned(grouped_nanoseconds(summary.median), 14) + " ns/iter (+/- " +
                     grouped_nanoseconds(summary.max - summary.min) + ")";
  if (measurement.mb_per_s != 0) text += " = " + std::to_string(measurement.mb_per_s) + " MB/s";
  return text;
}

}  // namespace runner
