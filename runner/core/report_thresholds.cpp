/*
 * Turns time settings into warn and critical limits per test kind and compares test durations with
 * them. Each setting is split at its comma, both halves are read as whole milliseconds, and their
 * order is checked before they become durations. A kind whose setting is absent keeps its default
 * pair.
 */
#include "runner/core/report_thresholds.h"

#include <limits>
#include <string>

#include "runner/core/number_reading.h"
#include "runner/core/setting_message.h"

namespace runner {

namespace {

using std::chrono::nanoseconds;

// Milliseconds as a duration; values beyond what the duration type holds
// saturate, which keeps the order of warn and critical intact.
nanoseconds from_milliseconds(std::uint64_t ms) {
  // Converting to nanoseconds multiplies by 1'000'000, which would overflow a 64-bit count above
  // 9223372036854 ms.
  constexpr auto kMaxMs = static_cast<std::uint64_t>(nanoseconds::max().count() / 1'000'000);
  if (ms > kMaxMs) return nanoseconds::max();
  return std::chrono::milliseconds(static_cast<std::chrono::milliseconds::rep>(ms));
}

// An empty half, as in "50,", is refused like any other non-number, and so are spaces around the
// comma. The dereference at the end relies on `refuse_setting` not returning.
std::uint64_t read_part(std::string_view setting_name, std::string_view part) {
  const NumberReading reading = read_unsigned(part);
  if (!reading.value) {
    refuse_setting("Duration value in variable " + std::string(setting_name) +
                   " is expected to be a number, but got " + std::string(part));
  }
  return *reading.value;
}

}  // namespace

TimeThresholds ReportThresholds::for_kind(TestKind kind) const {
  switch (kind) {
    case TestKind::Unit: return unit;
    case TestKind::Integration: return integration;
    case TestKind::Doctest: return doctest;
    case TestKind::Unknown: break;
  }
  return {std::chrono::seconds(60), std::chrono::seconds(120)};
}

// Only the first comma splits the value: "50,100,200" leaves "100,200" as the critical half, which
// is then refused as a number.
std::optional<TimeThresholds> read_thresholds(std::string_view setting_name, const Environment& env) {
  const std::optional<std::string> value = env(setting_name);
  if (!value) return std::nullopt;
  const std::size_t comma = value->find(',');
  if (comma == std::string::npos) {
    refuse_setting("Duration variable " + std::string(setting_name) +
                   " expected to have 2 numbers separated by comma, but got " + *value);
  }
  const std::string_view text = *value;
  const std::uint64_t warn = read_part(setting_name, text.substr(0, comma));
  const std::uint64_t critical = read_part(setting_name, text.substr(comma + 1));
  // Compares the numbers as written, before large ones saturate to the same duration. Equal values
  // are accepted.
  if (warn > critical)
    refuse_setting("Test execution warn time should be less or equal to the critical time");
  return TimeThresholds{from_milliseconds(warn), from_milliseconds(critical)};
}

// `ensure` is only stored; it changes neither the limits nor how the settings are read.
ReportThresholds read_report_thresholds(bool ensure, const Environment& env) {
  ReportThresholds limits;
  limits.ensure = ensure;
  if (auto pair = read_thresholds(setting::kUnitTime, env)) limits.unit = *pair;
  if (auto pair = read_thresholds(setting::kIntegrationTime, env)) limits.integration = *pair;
  if (auto pair = read_thresholds(setting::kDoctestTime, env)) limits.doctest = *pair;
  return limits;
}

// The limit itself counts as reached: with the defaults, a unit test of exactly 50 ms gets a
// warning.
bool reaches_warn(const ReportThresholds& limits, const TestDescriptor& test, std::chrono::nanoseconds time) {
  return time >= limits.for_kind(test.kind).warn;
}

bool reaches_critical(const ReportThresholds& limits, const TestDescriptor& test,
                      std::chrono::nanoseconds time) {
  return time >= limits.for_kind(test.kind).critical;
}

}  // namespace runner
