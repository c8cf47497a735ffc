// The settings that make a run survive crashing, hanging and flaky tests:
// process isolation, a hard time limit per test and reruns of failed tests.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "runner/core/settings.h"

namespace runner {

struct TestTimeout {
  std::chrono::milliseconds limit{0};
  std::string seconds_text;  // the limit as messages show it: "2", "0.5"
};

struct RecoverySettings {
  bool process_isolation = false;
  std::optional<TestTimeout> timeout;
  std::uint32_t retries = 0;
};

// Reads the three settings; a bad value gives the text of its error line.
std::variant<RecoverySettings, std::string> read_recovery_settings(const Environment& env);

// A test's own time limit and reruns keep the bounds of the run's settings: "" when they do,
// else the text that says which is out of bounds ("timeout(inf); it should be ...").
std::string test_attribute_error(std::optional<double> timeout_seconds, std::optional<std::uint32_t> retries);

// "test timed out after 2 s"
std::string timed_out_message(const TestTimeout& timeout);

}  // namespace runner
