/*
 * Turns environment values into a RecoverySettings, or into the error text of the first bad one,
 * reading isolation, timeout and retries in that order. A variable that is not set leaves its
 * default. The limits a test sets for itself arrive as numbers and are held to the same constants,
 * so changing a bound changes both checks, but the messages spell the bounds out and must be
 * changed with them.
 */
#include "runner/recovery/recovery_settings.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "runner/core/number_reading.h"
#include "runner/core/setting_message.h"
#include "runner/core/text.h"

namespace runner {
namespace {

// A time limit from a millisecond to a day; a retry count that a failing test cannot turn into
// a run without end.
constexpr double kMinTimeoutSeconds = 0.001;
constexpr double kMaxTimeoutSeconds = 86400;
constexpr std::uint64_t kMaxRetries = 100;

// Digits with an optional fraction: "2", "0.5", "10.25". No sign, exponent or spaces.
std::optional<double> read_decimal_seconds(const std::string& text) {
  const auto dot = text.find('.');
  // Without a dot, find gives npos and substr takes the whole text. With one, both sides need a
  // digit, so "5." and ".5" are refused.
  const std::string whole = text.substr(0, dot);
  const std::string fraction = dot == std::string::npos ? "" : text.substr(dot + 1);
  const auto all_digits = [](const std::string& part) {
    return !part.empty() && part.find_first_not_of("0123456789") == std::string::npos;
  };
  if (!all_digits(whole) || (dot != std::string::npos && !all_digits(fraction))) return std::nullopt;
  // Only digits and a dot get here. A number too large for a double becomes infinity, which the
  // caller's upper bound refuses.
  return std::strtod(text.c_str(), nullptr);
}

}  // namespace

std::variant<RecoverySettings, std::string> read_recovery_settings(const Environment& env) {
  RecoverySettings settings;
  if (auto value = env(setting::kIsolation)) {
    if (*value == "process") {
      settings.process_isolation = true;
    } else if (*value != "thread") {
      return bad_setting_message(setting::kIsolation, *value, "`process` or `thread`");
    }
  }
  if (auto value = env(setting::kTestTimeout)) {
    const std::optional<double> seconds = read_decimal_seconds(*value);
    // Zero, also written "0.0", is well formed but gets the same message as text that is no
    // number.
    if (!seconds || *seconds == 0) {
      return bad_setting_message(setting::kTestTimeout, *value,
                                 "a number of seconds greater than 0, such as 30 or 0.5");
    }
    if (*seconds < kMinTimeoutSeconds || *seconds > kMaxTimeoutSeconds) {
      return bad_setting_message(setting::kTestTimeout, *value,
                                 "a number of seconds from 0.001 to 86400 (a day)");
    }
    // Rounds up to whole milliseconds, so the limit is never shorter than asked: 0.0015 s is 1.5
    // ms and becomes 2 ms. The text keeps the seconds unrounded for messages.
    settings.timeout =
        TestTimeout{std::chrono::milliseconds(static_cast<std::int64_t>(std::ceil(*seconds * 1000))),
                    shortest_decimal(*seconds)};
  }
  if (auto value = env(setting::kRetries)) {
    const NumberReading reading = read_unsigned(*value);
    // Asked first, so that a number too large to read gets the same message as 101, not the one
    // for text that is no number.
    if (reading.reason == kNumberTooLarge || (reading.value && *reading.value > kMaxRetries)) {
      return bad_setting_message(setting::kRetries, *value, "at most 100 reruns");
    }
    if (!reading.value) {
      return bad_setting_message(setting::kRetries, *value, "a whole number of reruns, such as 2");
    }
    settings.retries = static_cast<std::uint32_t>(*reading.value);
  }
  return settings;
}

// The timeout is checked first: when both values are out of bounds, only the timeout is named.
std::string test_attribute_error(std::optional<double> timeout_seconds,
                                 std::optional<std::uint32_t> retries) {
  // NaN fails both comparisons, so the bounds are asked the way round that refuses it.
  if (timeout_seconds &&
      !(*timeout_seconds >= kMinTimeoutSeconds && *timeout_seconds <= kMaxTimeoutSeconds)) {
    // Plain digits where they stay short; an exponent (1e+300), inf or nan otherwise.
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, *timeout_seconds);
    // Infinity and NaN fail this comparison too and so take the to_chars text, as 1e+300 does.
    const std::string shown = std::fabs(*timeout_seconds) < 1e9 ? shortest_decimal(*timeout_seconds)
                                                                : std::string(text, written.ptr);
    return "timeout(" + shown + "); it should be a number of seconds from 0.001 to 86400 (a day)";
  }
  if (retries && *retries > kMaxRetries) {
    return "retries(" + std::to_string(*retries) + "); it should be at most 100 reruns";
  }
  return {};
}

std::string timed_out_message(const TestTimeout& timeout) {
  return "test timed out after " + timeout.seconds_text + " s";
}

}  // namespace runner
