// How the reports show a test that was run more than once: nothing changes
// for a test run once; a test that passed after failures is marked flaky.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "runner/reports/formatters/json.h"
#include "runner/reports/formatters/junit.h"
#include "runner/reports/formatters/machine_report_test_support.h"
#include "runner/reports/formatters/pretty.h"

namespace runner {
namespace {

using testing::RecordingStream;
using testing::test_named;

// Takes the outcome by value and returns the copy with a history attached. The attempts count
// every run of the test, while the failures list only the ones before the last.
TestOutcome with_reruns(TestOutcome outcome, std::uint32_t attempts, std::vector<FailedAttempt> failures) {
  outcome.reruns = std::make_shared<RerunHistory>(RerunHistory{attempts, std::move(failures)});
  return outcome;
}

// Three attempts: two failures, then a pass. The first failure has a message with quotes and some
// output, to exercise escaping and the nested output element; the second has neither, to exercise
// the shortest element.
const TestOutcome kFlaky = TestOutcome::flaky(std::make_shared<RerunHistory>(
    RerunHistory{3,
                 {{TestOutcome::Kind::FailedWithMessage, "a \"quoted\" reason", "first"},
                  {TestOutcome::Kind::OverCriticalTime, "", ""}}}));
// Failed on both attempts. The history holds the first one, whose output "1\n" must not turn up in
// the JUnit text below.
const TestOutcome kFailedTwice =
    with_reruns(TestOutcome::failed(), 2, {{TestOutcome::Kind::Failed, "", "1\n"}});

// The stream shows colours as tags: c2 is green, c3 yellow and c1 red. The twice-failed test has a
// history too, yet its line must read like that of any failed test. Each ASSERT_FALSE checks that
// the call returned no write error.
TEST(RerunReport, PrettyMarksTheFlakyResultLineOnly) {
  platform::StringStream out;
  PrettyFormatter report(out, ConsoleOptions{.use_color = true});
  ASSERT_FALSE(report.test_started(test_named("flaky")));
  ASSERT_FALSE(report.test_finished(test_named("flaky"), kFlaky, std::nullopt, "", RunSummary{}));
  ASSERT_FALSE(report.test_started(test_named("broken")));
  ASSERT_FALSE(report.test_finished(test_named("broken"), kFailedTwice, std::nullopt, "", RunSummary{}));
  EXPECT_EQ(out.text(),
            "test flaky ... <c2>ok<reset><c3> (flaky, passed on attempt 3)<reset>\n"
            "test broken ... <c1>FAILED<reset>\n");
}

// A flaky test keeps the event "ok", so the count is the only trace of its reruns. The third test
// has no history and must come out without an "attempts" member.
TEST(RerunReport, JsonCarriesTheAttemptCount) {
  RecordingStream out;
  JsonFormatter report(out, false);
  ASSERT_FALSE(report.test_finished(test_named("flaky"), kFlaky, std::nullopt, "", RunSummary{}));
  ASSERT_FALSE(report.test_finished(test_named("broken"), kFailedTwice, std::nullopt, "out\n", RunSummary{}));
  ASSERT_FALSE(report.test_finished(test_named("once"), TestOutcome::ok(), std::nullopt, "", RunSummary{}));
  EXPECT_EQ(out.text(),
            R"({ "type": "test", "name": "flaky", "event": "ok", "attempts": 3 })"
            "\n"
            R"({ "type": "test", "name": "broken", "event": "failed", "stdout": "out\n", "attempts": 2 })"
            "\n"
            R"({ "type": "test", "name": "once", "event": "ok" })"
            "\n");
}

// Each earlier failure becomes an element of its own inside the passing test case, in the order of
// the attempts: the failure with a message has type "assert", the one over the time limit type
// "timeout".
TEST(RerunReport, JunitRecordsEarlierFailuresOfAFlakyTestAsFlakyFailures) {
  RecordingStream out;
  JunitFormatter report(out, true);
  ASSERT_FALSE(report.run_started(2, std::nullopt));
  ASSERT_FALSE(report.test_finished(test_named("flaky"), kFlaky, std::nullopt, "last", RunSummary{}));
  ASSERT_FALSE(report.test_finished(test_named("broken"), kFailedTwice, std::nullopt, "", RunSummary{}));
  // The flaky test counts as passed, so only one of the two tests is failed here.
  RunSummary summary;
  summary.total = 2;
  summary.failed = 1;
  ASSERT_FALSE(report.run_finished(summary));
  // The text is read only after run_finished, and searched for each test case instead of compared
  // whole, so the surrounding elements are not pinned down here.
  const std::string text = out.text();
  // The output "first" stays within the failure it belongs to; "last", captured from the passing
  // attempt, follows the failures as the test case's own output.
  EXPECT_NE(text.find("<testcase classname=\"integration\" name=\"flaky\" time=\"0\">"
                      "<flakyFailure message=\"a &quot;quoted&quot; reason\" type=\"assert\">"
                      "<system-out><![CDATA[first]]></system-out></flakyFailure>"
                      "<flakyFailure type=\"timeout\"/>"
                      "<system-out><![CDATA[last]]></system-out></testcase>"),
            std::string::npos)
      << text;
  // A test that failed every attempt shows its last failure only.
  EXPECT_NE(text.find("<testcase classname=\"integration\" name=\"broken\" time=\"0\">"
                      "<failure type=\"assert\"/></testcase>"),
            std::string::npos)
      << text;
}

}  // namespace
}  // namespace runner
