#include "runner/reports/formatters/junit.h"

#include <initializer_list>
#include <string>
#include <utility>

#include "runner/reports/formatters/junit_text.h"
#include "runner/reports/formatters/seconds_text.h"
#include "runner/reports/text.h"

namespace runner {
namespace {

// Writes each piece in turn; stops at the first error.
IoError write_pieces(platform::OutputStream& out, std::initializer_list<std::string_view> pieces) {
  for (const std::string_view piece : pieces) {
    if (IoError error = out.write(piece)) return error;
  }
  return {};
}

// `<testcase classname="{class}" name="{test}" time="{time}"`, still open.
std::string test_case_start(std::string_view class_name, std::string_view test_name, std::string_view time) {
  return "<testcase classname=\"" + xml_attribute_text(class_name) + "\" name=\"" +
         xml_attribute_text(test_name) + "\" time=\"" + std::string(time) + "\"";
}

// The element for a failure of an attempt before the one that passed, the
// way rerun-aware JUnit readers (Jenkins, Maven Surefire) take it.
std::string flaky_failure(const FailedAttempt& failure) {
  std::string element = "<flakyFailure";
  if (failure.kind == TestOutcome::Kind::FailedWithMessage) {
    element += " message=\"" + xml_attribute_text(failure.message) + "\"";
  }
  element +=
      failure.kind == TestOutcome::Kind::TimeLimitExceeded ? R"( type="timeout")" : R"( type="assert")";
  if (failure.output.empty()) return element + "/>";
  return element + "><system-out>" + cdata_text(failure.output) + "</system-out></flakyFailure>";
}

}  // namespace

IoError JunitFormatter::run_started(std::uint64_t, std::optional<std::uint64_t>) {
  return out_.write(R"(<?xml version="1.0" encoding="UTF-8"?>)");
}

IoError JunitFormatter::test_finished(const TestDescriptor& test, const TestOutcome& outcome,
                                      std::optional<Duration> exec_time, std::string_view captured,
                                      const RunSummary&) {
  results_.push_back({test, outcome, exec_time.value_or(Duration::zero()), std::string(captured)});
  return {};
}

RunVerdict JunitFormatter::run_finished(const RunSummary& summary) {
  const bool success = summary.failed == 0;
  const std::vector<StoredResult> results = std::exchange(results_, {});

  const std::string suite = "<testsuite name=\"test\" package=\"test\" id=\"0\" errors=\"0\" failures=\"" +
                            std::to_string(summary.failed) + "\" tests=\"" + std::to_string(summary.total) +
                            "\" skipped=\"" + std::to_string(summary.ignored) + "\" >";
  if (IoError error = write_pieces(out_, {"<testsuites>", suite})) return {error, success};
  for (const StoredResult& result : results) {
    if (IoError error = write_test_case(result)) return {error, success};
  }
  return {write_pieces(out_, {"<system-out/>", "<system-err/>", "</testsuite>", "</testsuites>", "\n"}),
          success};
}

IoError JunitFormatter::write_flaky_test_case(const StoredResult& result, const std::string& start) {
  if (IoError error = out_.write(start + ">")) return error;
  for (const FailedAttempt& failure : result.outcome.reruns->earlier_failures) {
    if (IoError error = out_.write(flaky_failure(failure))) return error;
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
    case TestOutcome::Kind::Ok:
      if (result.outcome.reruns)
        return write_flaky_test_case(result, test_case_start(class_name, test_name, time));
      if (!has_output || !show_output_)
        return write_pieces(out_, {test_case_start(class_name, test_name, time), "/>"});
      return write_pieces(out_, {test_case_start(class_name, test_name, time), "><system-out>",
                                 cdata_text(result.captured), "</system-out>", "</testcase>"});
    case TestOutcome::Kind::Failed:
    case TestOutcome::Kind::FailedWithMessage: {
      const std::string failure =
          result.outcome.kind == TestOutcome::Kind::Failed
              ? std::string(R"(<failure type="assert"/>)")
              : "<failure message=\"" + xml_attribute_text(result.outcome.message) + "\" type=\"assert\"/>";
      if (IoError error = write_pieces(out_, {test_case_start(class_name, test_name, time) + ">", failure})) {
        return error;
      }
      if (has_output) {
        if (IoError error =
                write_pieces(out_, {"<system-out>", cdata_text(result.captured), "</system-out>"})) {
          return error;
        }
      }
      return out_.write("</testcase>");
    }
    case TestOutcome::Kind::TimeLimitExceeded:
      // The captured output is never shown for this outcome.
      return write_pieces(out_, {test_case_start(class_name, test_name, time) + ">",
                                 R"(<failure type="timeout"/>)", "</testcase>"});
    case TestOutcome::Kind::Ignored:
      // Only a test that skipped itself is reported; one ignored by its registration is not.
      if (result.outcome.message.empty()) return {};
      return write_pieces(
          out_, {test_case_start(class_name, test_name, time) + ">",
                 "<skipped message=\"" + xml_attribute_text(result.outcome.message) + "\"/>", "</testcase>"});
    case TestOutcome::Kind::Measured:
      return out_.write(test_case_start("benchmark::" + class_name, test_name,
                                        shortest_decimal(result.outcome.measurement.summary.sum)) +
                        " />");
  }
  return {};
}

}  // namespace runner
