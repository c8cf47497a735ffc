// Warn and critical durations per test kind, and the checks against them.
#pragma once

#include <chrono>
#include <optional>
#include <string_view>

#include "runner/core/descriptor.h"
#include "runner/core/settings.h"

namespace runner {

struct TimeThresholds {
  std::chrono::nanoseconds warn;
  std::chrono::nanoseconds critical;
};

struct ReportThresholds {
  bool ensure = false;
  TimeThresholds unit{std::chrono::milliseconds(50), std::chrono::milliseconds(100)};
  TimeThresholds integration{std::chrono::milliseconds(500), std::chrono::milliseconds(1000)};
  TimeThresholds doctest{std::chrono::milliseconds(500), std::chrono::milliseconds(1000)};

  // The pair that applies to a kind; Unknown has fixed values of 60 s and 120 s.
  TimeThresholds for_kind(TestKind kind) const;
};

// Reads one "WARN_MS,CRITICAL_MS" setting; nothing when it is unset.
// A malformed value is a fatal runner error (a panic on the main thread).
std::optional<TimeThresholds> read_thresholds(std::string_view setting_name, const Environment& env);

// Builds the options for --report-time / --ensure-time from the three settings,
// read in the order unit, integration, doctest.
ReportThresholds read_report_thresholds(bool ensure, const Environment& env);

bool reaches_warn(const ReportThresholds& limits, const TestDescriptor& test, std::chrono::nanoseconds time);
bool reaches_critical(const ReportThresholds& limits, const TestDescriptor& test,
                      std::chrono::nanoseconds time);

}  // namespace runner
