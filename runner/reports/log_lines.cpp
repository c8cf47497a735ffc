/*
 * Builds the log file's lines as plain strings, without colour and each with its line feed, and
 * leaves the writing to the caller.
 */
#include "runner/reports/log_lines.h"

#include "runner/reports/formatters/bench_text.h"
#include "runner/reports/formatters/duration_text.h"

namespace runner {
namespace {

// A flaky pass is logged as a plain "ok", with no sign of its attempts. Only the kinds grouped
// with a message append it, so an ordinary failure reads just "failed".
std::string result_text(const TestOutcome& outcome) {
  using Kind = TestOutcome::Kind;
  switch (outcome.kind) {
    case Kind::Ok:
    case Kind::Flaky: return "ok";
    case Kind::Failed: return "failed";
    case Kind::FailedWithMessage:
    case Kind::Crashed:
    case Kind::TimedOut: return "failed: " + outcome.message;
    case Kind::Ignored:
      if (!outcome.message.empty()) return "ignored: " + outcome.message;
      return "ignored";
    case Kind::Measured: return benchmark_text(outcome.measurement);
    case Kind::OverCriticalTime: return "failed (time limit exceeded)";
  }
  return {};
}

}  // namespace

std::string run_log_line(const TestDescriptor& test, const TestOutcome& outcome,
                         std::optional<Duration> exec_time) {
  // The result comes before the name, so a message stands between them: "ignored: slow parse_all"
  // is the test parse_all, ignored for the reason "slow".
  std::string line = result_text(outcome) + " " + std::string(test.name);
  if (exec_time) line += " <" + exec_time_text(*exec_time) + ">";
  line += "\n";
  return line;
}

std::string listing_log_line(const TestDescriptor& test, std::string_view kind) {
  return std::string(kind) + " " + std::string(test.name) + "\n";
}

}  // namespace runner
