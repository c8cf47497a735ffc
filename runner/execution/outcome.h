// Turns the way a test body ended into its outcome.
#pragma once

#include <functional>
#include <optional>

#include "runner/core/events.h"
#include "runner/core/panic.h"
#include "runner/core/report_thresholds.h"

namespace runner {

struct TestEnding {
  bool returned_success = true;
  PanicPayload payload;                    // when the body panicked or returned a failure message
  std::optional<std::string> skip_reason;  // when the body called itest::skip

  static TestEnding success() { return {}; }
  static TestEnding panicked(PanicPayload payload) { return {false, std::move(payload), std::nullopt}; }
  static TestEnding skipped(std::string reason) { return {false, {}, std::move(reason)}; }
};

// Calls a test or benchmark body, catching a panic. A panic's report, and the
// message of a returned failure, go through the calling thread's printing path.
TestEnding call_catching(const std::function<TestResult()>& body);

TestOutcome judge_outcome(const TestDescriptor& test, const TestEnding& ending,
                          const std::optional<ReportThresholds>& report_thresholds,
                          std::optional<Duration> exec_time);

}  // namespace runner
