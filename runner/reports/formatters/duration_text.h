// Durations as the human-readable reports and the log file show them.
#pragma once

#include <string>

#include "runner/core/events.h"

namespace runner {

// A test's execution time: seconds with three decimals and "s" ("0.052s").
std::string exec_time_text(Duration duration);

// The whole run's time: seconds with two decimals and "s" ("0.52s").
std::string suite_time_text(Duration duration);

// `value` rounded to exactly `decimals` decimals, without exponent.
std::string fixed_decimals(double value, int decimals);

}  // namespace runner
