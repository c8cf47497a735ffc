// The figures of a measured benchmark as the console reports and the log
// file show them.
#pragma once

#include <string>

#include "runner/core/events.h"

namespace runner {

// A nanosecond value with its thousands, millions and billions set off by
// commas and two decimals: 1234567.891 -> "1,234,567.89", 5.5 -> "5.50".
std::string grouped_nanoseconds(double nanoseconds);

// "{median} ns/iter (+/- {spread})", the median right-aligned in 14
// characters, and " = {n} MB/s" when a throughput was measured.
std::string benchmark_text(const BenchMeasurement& measurement);

}  // namespace runner
