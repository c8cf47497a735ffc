/*
 * Writes the readable console report, one line per test, and hands any write error straight back
 * to the caller. With one thread a line is built in two steps: test_started leaves the heading
 * open and test_finished completes it. With several threads both parts wait for test_finished.
 * Captured output is not printed along the way; run_finished takes it from the run's summary,
 * ahead of the closing line.
 */
#include "runner/reports/formatters/pretty.h"

#include <string>

#include "runner/reports/formatters/bench_text.h"
#include "runner/reports/formatters/console_notices.h"
#include "runner/reports/formatters/console_sections.h"
#include "runner/reports/formatters/duration_text.h"

namespace runner {
namespace {

// Every count but 1 takes the "s", so an empty listing reads "0 tests, 0 benchmarks".
std::string count_text(std::uint64_t count, std::string_view noun) {
  return std::to_string(count) + " " + std::string(noun) + (count == 1 ? "" : "s");
}

}  // namespace

IoError PrettyFormatter::test_listed(const TestDescriptor& test, std::string_view kind) {
  return out_.plain(listed_line(test, kind));
}

IoError PrettyFormatter::listing_finished(const ListingSummary& summary) {
  // The blank line sets the counts apart from the entries above them; with nothing listed there is
  // nothing to set apart.
  if (summary.tests != 0 || summary.benchmarks != 0) {
    if (auto error = out_.plain("\n")) return error;
  }
  return out_.plain(count_text(summary.tests, "test") + ", " + count_text(summary.benchmarks, "benchmark") +
                    "\n");
}

IoError PrettyFormatter::run_started(std::uint64_t test_count, std::optional<std::uint64_t> shuffle_seed) {
  return out_.plain(run_header(test_count, shuffle_seed));
}

IoError PrettyFormatter::test_started(const TestDescriptor& test) {
  // Other tests may report before this one ends, and their text would land on a heading left open
  // here.
  if (multithreaded_) return {};
  return out_.plain(test_heading(test, padding_));
}

IoError PrettyFormatter::test_still_running(const TestDescriptor& test) {
  return out_.plain(still_running_notice(test));
}

IoError PrettyFormatter::test_finished(const TestDescriptor& test, const TestOutcome& outcome,
                                       std::optional<Duration> exec_time, std::string_view /*captured*/,
                                       const RunSummary& /*before*/) {
  if (multithreaded_) {
    if (auto error = out_.plain(test_heading(test, padding_))) return error;
  }
  if (auto error = write_result(outcome)) return error;
  // This check is also what write_exec_time relies on: it dereferences report_thresholds_ without
  // looking again.
  if (report_thresholds_ && exec_time) {
    if (auto error = write_exec_time(test, *exec_time)) return error;
  }
  return out_.plain("\n");
}

// Leaves the line open, because test_finished may still add the time and then ends it. A Flaky
// outcome must carry its rerun history, which is read here unchecked.
IoError PrettyFormatter::write_result(const TestOutcome& outcome) {
  using Kind = TestOutcome::Kind;
  switch (outcome.kind) {
    case Kind::Ok: return out_.colored("ok", Color::Green);
    case Kind::Flaky:
      // Two writes, since each part has its own colour: a test that failed twice and then passed
      // shows a green "ok" and a yellow " (flaky, passed on attempt 3)".
      if (auto error = out_.colored("ok", Color::Green)) return error;
      return out_.colored(" (flaky, passed on attempt " + std::to_string(outcome.reruns->attempts) + ")",
                          Color::Yellow);
    case Kind::Failed:
    case Kind::FailedWithMessage:
    case Kind::TimedOut:
    case Kind::Crashed: return out_.colored("FAILED", Color::Red);
    case Kind::Ignored:
      if (!outcome.message.empty()) return out_.colored("ignored, " + outcome.message, Color::Yellow);
      return out_.colored("ignored", Color::Yellow);
    case Kind::Measured:
      if (auto error = out_.colored("bench", Color::Cyan)) return error;
      return out_.plain(": " + benchmark_text(outcome.measurement));
    case Kind::OverCriticalTime: return out_.colored("FAILED (time limit exceeded)", Color::Red);
  }
  return {};
}

IoError PrettyFormatter::write_exec_time(const TestDescriptor& test, Duration exec_time) {
  const std::string text = " <" + exec_time_text(exec_time) + ">";
  // The critical limit is asked first, so a time that reaches both limits turns red, not yellow.
  // Without colour neither limit matters and the text is written plain.
  if (use_color_ && reaches_critical(*report_thresholds_, test, exec_time))
    return out_.colored(text, Color::Red);
  if (use_color_ && reaches_warn(*report_thresholds_, test, exec_time))
    return out_.colored(text, Color::Yellow);
  return out_.plain(text);
}

IoError PrettyFormatter::run_finished(const RunSummary& summary) {
  if (show_output_) {
    if (auto error = write_section(out_, "successes", summary.successes)) return error;
  }
  // A run can fail through ordinary failures, through time limits or both, so each list is checked
  // by itself and an empty one gets no heading.
  if (summary.failed != 0) {
    if (!summary.failures.empty()) {
      if (auto error = write_section(out_, "failures", summary.failures)) return error;
    }
    if (!summary.time_failures.empty()) {
      if (auto error = write_section(out_, "failures (time limit exceeded)", summary.time_failures)) {
        return error;
      }
    }
  }
  return write_summary_line(out_, summary);
}

}  // namespace runner
