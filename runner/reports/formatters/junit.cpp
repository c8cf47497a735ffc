/*
 * Renders a test run as one JUnit XML document in two phases. The declaration goes out when the
 * run starts, each finished test is copied into `results_`, and the rest is written in small
 * pieces once the run ends. An IoError that tests true means failure, and the first one ends the
 * writing and is returned to the caller. write_test_case picks an element's shape from the outcome
 * kind and passes flaky tests on to write_flaky_test_case, while names and escaping come from the
 * shared JUnit text helpers.
 */
#include "runner/reports/formatters/junit.h"

#include <initializer_list>
#include <string>
#include <utility>

#include "runner/core/text.h"
#include "runner/reports/formatters/junit_text.h"
#include "runner/reports/formatters/seconds_text.h"

namespace runner {
namespace {

// Writes each piece in turn; stops at the first error.
IoError write_pieces(platform::OutputStream& out, std::initializer_list<std::string_view> pieces) {
  // The pieces are views, often of temporary strings built in the caller's argument list. Those
  // live until the call returns, so no piece may be kept longer.
  for (const std::string_view piece : pieces) {
    if (IoError error = out.write(piece)) return error;
  }
  return {};
}

}  // namespace

IoError JunitFormatter::run_started(std::uint64_t, std::optional<std::uint64_t>) {
  return out_.write(R"(<?xml version="1.0" encoding="UTF-8"?>)");
}

IoError JunitFormatter::test_finished(const TestDescriptor& test, const TestOutcome& outcome,
                                      std::optional<Duration> exec_time, std::string_view captured,
                                      const RunSummary&) {
  // `captured` is a view, so its text is copied to last until the run ends. Results are stored,
  // and later written, in the order the tests finished.
  results_.push_back({test, outcome, exec_time.value_or(Duration::zero()), std::string(captured)});
  return {};
}

IoError JunitFormatter::run_finished(const RunSummary& summary) {
  // The results leave the member before the first write, so it is empty afterwards even when a
  // write fails.
  const std::vector<StoredResult> results = std::exchange(results_, {});

  // The counts come from the summary, not from the stored results, because write_test_case writes
  // no element for some ignored tests.
  const std::string suite = "<testsuite name=\"test\" package=\"test\" id=\"0\" errors=\"0\" failures=\"" +
                            std::to_string(summary.failed) + "\" tests=\"" + std::to_string(summary.total) +
                            "\" skipped=\"" + std::to_string(summary.ignored) + "\" >";
  if (IoError error = write_pieces(out_, {"<testsuites>", suite})) return error;
  for (const StoredResult& result : results) {
    if (IoError error = write_test_case(result)) return error;
  }
  // Captured text and messages carry their line feeds as references, so this line feed ends the
  // document's single line.
  return write_pieces(out_, {"<system-out/>", "<system-err/>", "</testsuite>", "</testsuites>", "\n"});
}

// `result.outcome.reruns` must hold a value here. `start` is the opening tag without its ">",
// which is added at once because this form is closed by a separate end tag.
IoError JunitFormatter::write_flaky_test_case(const StoredResult& result, const std::string& start) {
  if (IoError error = out_.write(start + ">")) return error;
  for (const FailedAttempt& failure : result.outcome.reruns->earlier_failures) {
    if (IoError error = out_.write(flaky_failure_element(failure))) return error;
  }
  if (show_output_ && !result.captured.empty()) {
    if (IoError error = write_pieces(out_, {"<system-out>", cdata_text(result.captured), "</system-out>"})) {
      return error;
    }
  }
  return out_.write("</testcase>");
}

IoError JunitFormatter::write_test_case(const StoredResult& result) {
  const auto [class_name, test_name] = junit_case_name(result.test.name, result.test.kind);
  const std::string time = seconds_text(result.duration);
  const bool has_output = !result.captured.empty();

  switch (result.outcome.kind) {
    case TestOutcome::Kind::Flaky:
      return write_flaky_test_case(result, test_case_start(class_name, test_name, time));
    case TestOutcome::Kind::Ok:
      // test_case_start leaves the tag open, so the case can end it with "/>" when there is no
      // output to show.
      if (!has_output || !show_output_)
        return write_pieces(out_, {test_case_start(class_name, test_name, time), "/>"});
      return write_pieces(out_, {test_case_start(class_name, test_name, time), "><system-out>",
                                 cdata_text(result.captured), "</system-out>", "</testcase>"});
    case TestOutcome::Kind::Failed:
    case TestOutcome::Kind::FailedWithMessage:
    case TestOutcome::Kind::TimedOut:
    case TestOutcome::Kind::Crashed: {
      // A plain Failed outcome is written without a message; the other three kinds put theirs in
      // the attribute, escaped.
      const std::string failure =
          result.outcome.kind == TestOutcome::Kind::Failed
              ? std::string(R"(<failure type="assert"/>)")
              : "<failure message=\"" + xml_attribute_text(result.outcome.message) + "\" type=\"assert\"/>";
      if (IoError error = write_pieces(out_, {test_case_start(class_name, test_name, time) + ">", failure})) {
        return error;
      }
      // Unlike a passed test's output, a failed test's output is written whatever `show_output_`
      // says.
      if (has_output) {
        if (IoError error =
                write_pieces(out_, {"<system-out>", cdata_text(result.captured), "</system-out>"})) {
          return error;
        }
      }
      return out_.write("</testcase>");
    }
    case TestOutcome::Kind::OverCriticalTime:
      // The captured output is never shown for this outcome.
      return write_pieces(out_, {test_case_start(class_name, test_name, time) + ">",
                                 R"(<failure type="timeout"/>)", "</testcase>"});
    case TestOutcome::Kind::Ignored:
      // Only a test that skipped itself is reported; one ignored by its registration is not.
      if (result.test.ignore || result.outcome.message.empty()) return {};
      return write_pieces(
          out_, {test_case_start(class_name, test_name, time) + ">",
                 "<skipped message=\"" + xml_attribute_text(result.outcome.message) + "\"/>", "</testcase>"});
    // The time attribute is the measurement's sum, not the stored duration, and the class gets a
    // prefix: an integration test lands in "benchmark::integration".
    case TestOutcome::Kind::Measured:
      return out_.write(test_case_start("benchmark::" + class_name, test_name,
                                        shortest_decimal(result.outcome.measurement.summary.sum)) +
                        " />");
  }
  return {};
}

}  // namespace runner
