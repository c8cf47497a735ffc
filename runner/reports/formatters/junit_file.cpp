/*
 * Builds the JUnit document of a report file in memory and writes it with one call when the run
 * ends, after an XML declaration sent at the start. The start of the run also fixes the timestamp
 * and host name, and each finished test is stored with a duration chosen at that moment. At the
 * end the suite's attributes are put together first, since its duration may have to be worked out
 * from the stored results, and then those results are moved out and turned into test cases. Failed
 * cases draw on both the outcome's message and the failure report found in the captured output.
 */
#include "runner/reports/formatters/junit_file.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <utility>

#include "platform/host_name.h"
#include "runner/core/failure_report.h"
#include "runner/reports/formatters/junit_text.h"

namespace runner {
namespace {

// Seconds with milliseconds, as the common JUnit schema allows ("1.503", "0.000").
std::string millisecond_seconds(Duration duration) {
  // Rounds to the nearest millisecond, then adds 1000 to the remainder and drops the leading 1 to
  // keep the zeros: 3002 ms gives 1002, so "002" and "3.002". The duration must not be negative.
  const auto ms = std::chrono::round<std::chrono::milliseconds>(duration).count();
  const std::string fraction = std::to_string(1000 + ms % 1000).substr(1);
  return std::to_string(ms / 1000) + "." + fraction;
}

std::string without_final_line_feed(std::string_view text) {
  // Removes a single line feed, so a text ending in two keeps one.
  if (text.ends_with('\n')) text.remove_suffix(1);
  return std::string(text);
}

// The failure element: its message is the first line of what went wrong,
// its text everything known about it.
std::string failure_element(const TestOutcome& outcome, std::string_view captured) {
  const auto [report, report_message] = last_failure_report(captured);
  std::string message;
  std::string text;
  std::string type = "assert";
  switch (outcome.kind) {
    // These kinds bring their own message, which opens the text; a report found in the output
    // follows after a blank line.
    case TestOutcome::Kind::FailedWithMessage:
    case TestOutcome::Kind::TimedOut:
    case TestOutcome::Kind::Crashed:
      message = first_line(outcome.message);
      text = outcome.message;
      if (!report.empty()) text += "\n\n" + without_final_line_feed(report);
      break;
    // The text stays empty here, so the element closes itself and a report in the output is not
    // used.
    case TestOutcome::Kind::OverCriticalTime:
      message = "time limit exceeded";
      type = "timeout";
      break;
    // For a plain failure the captured report is the one source of detail. Without it the message
    // falls back to "test failed" and the element has no text.
    default:
      message = report.empty() ? std::string("test failed") : std::string(report_message);
      text = without_final_line_feed(report);
  }
  std::string element = "<failure message=\"" + xml_attribute_text(message) + "\" type=\"" + type + "\"";
  if (text.empty()) return element + "/>";
  // Line feeds in the text are written as references too: the document stays one line.
  return element + ">" + xml_attribute_text(text) + "</failure>";
}

std::string local_timestamp_now() {
  const std::time_t now = std::time(nullptr);
  char text[32] = {};
  // Called once, when the run starts, before any test thread exists.
  const std::tm* local = std::localtime(&now);
  // An empty result makes run_finished leave the timestamp attribute out. strftime returns 0 when
  // the text does not fit the buffer; with a four-digit year it needs 20 bytes, the final null
  // included.
  if (local == nullptr || std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", local) == 0) return {};
  return text;
}

}  // namespace

// Hands over the functions themselves, so clock and host are read when run_started calls them, not
// here.
JunitFileSources system_junit_file_sources() {
  return {
      local_timestamp_now,
      platform::host_name,
  };
}

IoError JunitFileFormatter::run_started(std::uint64_t, std::optional<std::uint64_t>) {
  timestamp_ = sources_.local_timestamp();
  host_name_ = sources_.host_name();
  return out_.write(R"(<?xml version="1.0" encoding="UTF-8"?>)");
}

IoError JunitFileFormatter::test_finished(const TestDescriptor& test, const TestOutcome& outcome,
                                          std::optional<Duration> exec_time, std::string_view captured,
                                          const RunSummary&) {
  Duration duration = Duration::zero();
  if (exec_time) {
    duration = *exec_time;
  } else if (outcome.timing) {
    duration = outcome.timing->duration;
  }
  // Copies the captured text, since the view need not outlast this call. The order of finishing
  // becomes the order of the cases.
  results_.push_back({test, outcome, duration, std::string(captured)});
  return {};
}

IoError JunitFileFormatter::run_finished(const RunSummary& summary) {
  const std::string suite = xml_attribute_text(suite_name_);
  // suite_duration reads `results_`, so this statement must stay ahead of the loop that empties
  // it.
  std::string document = "<testsuites><testsuite name=\"" + suite + "\" package=\"" + suite +
                         "\" id=\"0\" errors=\"0\" failures=\"" + std::to_string(summary.failed) +
                         "\" tests=\"" + std::to_string(summary.total) + "\" skipped=\"" +
                         std::to_string(summary.ignored) + "\" time=\"" +
                         millisecond_seconds(suite_duration(summary)) + "\"";
  if (!timestamp_.empty()) document += " timestamp=\"" + xml_attribute_text(timestamp_) + "\"";
  if (!host_name_.empty()) document += " hostname=\"" + xml_attribute_text(host_name_) + "\"";
  document += ">";
  // The exchanged vector lives until the loop ends, while the member is already empty. test_case
  // works from its argument and does not read `results_`.
  for (const StoredResult& result : std::exchange(results_, {})) document += test_case(result);
  document += "<system-out/><system-err/></testsuite></testsuites>\n";
  return out_.write(document);
}

// Takes the latest end, not the last stored result: tests ending at 6 s and then 3 s give 6 s.
// Results without timing are passed over, and with none at all the answer is zero.
Duration JunitFileFormatter::suite_duration(const RunSummary& summary) const {
  if (summary.suite_time) return *summary.suite_time;
  // A run cut short before it measured itself: up to the last result it gave.
  Duration last_end = Duration::zero();
  for (const StoredResult& result : results_) {
    if (const auto& timing = result.outcome.timing)
      last_end = std::max(last_end, timing->start + timing->duration);
  }
  return last_end;
}

std::string JunitFileFormatter::test_case(const StoredResult& result) const {
  const auto [class_name, test_name] = junit_file_case_name(result.test.name, result.test.kind);
  std::string element = test_case_start(class_name, test_name, millisecond_seconds(result.duration));
  std::string body;
  switch (result.outcome.kind) {
    case TestOutcome::Kind::Ok:
    case TestOutcome::Kind::Flaky:
    case TestOutcome::Kind::Measured:
      // Checked for each passing kind, not just Flaky: whichever outcome carries reruns lists its
      // earlier failures ahead of its own output.
      if (result.outcome.reruns) {
        for (const FailedAttempt& failure : result.outcome.reruns->earlier_failures) {
          body += flaky_failure_element(failure);
        }
      }
      if (show_output_ && !result.captured.empty()) {
        body += "<system-out>" + cdata_text(result.captured) + "</system-out>";
      }
      break;
    case TestOutcome::Kind::Failed:
    case TestOutcome::Kind::FailedWithMessage:
    case TestOutcome::Kind::TimedOut:
    case TestOutcome::Kind::Crashed:
    case TestOutcome::Kind::OverCriticalTime:
      body = failure_element(result.outcome, result.captured);
      // A failed test's output is kept even when `show_output_` is off, in addition to the report
      // quoted in the failure's text.
      if (!result.captured.empty()) body += "<system-out>" + cdata_text(result.captured) + "</system-out>";
      break;
    // Each ignored result gets an element, with or without a reason, so the body is never empty
    // here.
    case TestOutcome::Kind::Ignored:
      body = !result.outcome.message.empty()
                 ? "<skipped message=\"" + xml_attribute_text(result.outcome.message) + "\"/>"
                 : std::string("<skipped/>");
      break;
  }
  if (body.empty()) return element + "/>";
  return element + ">" + body + "</testcase>";
}

}  // namespace runner
