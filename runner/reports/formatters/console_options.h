// What the console reports (pretty, terse) are told about the run.
#pragma once

#include <cstddef>
#include <optional>

#include "runner/core/report_thresholds.h"

namespace runner {

struct ConsoleOptions {
  bool use_color = false;
  // Results arrive in completion order, so each line is written whole when its
  // result arrives instead of starting with the test.
  bool multithreaded = false;
  // The widest benchmark name, to align benchmark results.
  std::size_t name_width = 0;
  bool benchmark_mode = false;
  // Present when execution times are measured and shown (pretty only).
  std::optional<ReportThresholds> report_thresholds = std::nullopt;
  bool show_output = false;
};

}  // namespace runner
