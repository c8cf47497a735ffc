/*
 * Drives JunitFileFormatter through whole runs against a recording stream and compares the XML it
 * leaves there. The date and host name are fixed, so the expected text can be spelled out exactly.
 * One test checks the element for each kind of outcome from a table, one compares a complete
 * document, and one covers a run that ends without a suite time. An IoError that tests false means
 * success, which is why the formatter's calls are wrapped in ASSERT_FALSE or EXPECT_FALSE.
 */
#include "runner/reports/formatters/junit_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "runner/reports/formatters/machine_report_test_support.h"

namespace runner {
namespace {

using namespace std::chrono_literals;
using testing::ignored_outcome;
using testing::RecordingStream;
using testing::test_named;

// A fixed date and place.
JunitFileSources fixed_sources() {
  // Both sources ignore the real clock and machine; these two values come back as the timestamp
  // and hostname attributes.
  return {[] { return std::string("2026-03-01T09:30:00"); }, [] { return std::string("ci-runner-7"); }};
}

// The outcome of a test that the run timed as starting at `start` and taking `duration`.
TestOutcome timed(TestOutcome outcome, Duration start, Duration duration) {
  // The outcome is taken by value, so the timing is set on a copy and the table's own outcome
  // stays as it was.
  outcome.timing = TestTiming{start, duration};
  return outcome;
}

// The printed panic report, as a failing check leaves it in the captured output.
constexpr std::string_view kPanicked =
    "starting\n"
    "\nthread 'net::http::get' (3) panicked at src/http_test.cpp:12:3:\n"
    "check failed: left == right\n  left: 1\n right: 2\n";

// The names also cover the class name rule: "net::http::get" splits at its last "::" into class
// "net::http" and name "get", while a name without "::", such as "many", falls back to a class
// given by its kind, here "integration".
TEST(JunitFileReport, EachOutcomeAsCiToolsReadIt) {
  TestDescriptor skipped_with_reason = test_named("net::slow", TestKind::Unit);
  // This flag marks a test ignored by its registration. The loop below reads it too, and gives
  // such a test no timing, hence the "0.000" in its element.
  skipped_with_reason.ignore = true;
  skipped_with_reason.ignore_message = "needs the network";
  TestDescriptor skipped = test_named("later");
  skipped.ignore = true;
  // Its `ignore` flag is left alone: the test started and then skipped itself, so it is timed like
  // the others and expects "1.503".
  TestDescriptor skipped_itself = test_named("printer::prints");
  // Each row holds a test, its outcome, the captured output and the complete element expected. In
  // the outputs every line feed appears as "&#xA;" between CDATA sections. The empty line after
  // "starting" adds no section of its own, so two references stand side by side, but the line feed
  // at the very end is followed by an empty last section.
  const struct {
    TestDescriptor test;
    TestOutcome outcome;
    std::string_view captured;
    std::string_view element;
  } cases[] = {
      {test_named("net::http::get"), TestOutcome::failed(), kPanicked,
       R"(<testcase classname="net::http" name="get" time="1.503"><failure message="check failed: left == right" )"
       R"(type="assert">thread 'net::http::get' (3) panicked at src/http_test.cpp:12:3:&#xA;check failed: left )"
       R"(== right&#xA;  left: 1&#xA; right: 2</failure><system-out><![CDATA[starting]]>&#xA;&#xA;<![CDATA[)"
       R"(thread 'net::http::get' (3) panicked at src/http_test.cpp:12:3:]]>&#xA;<![CDATA[check failed: left )"
       R"(== right]]>&#xA;<![CDATA[  left: 1]]>&#xA;<![CDATA[ right: 2]]>&#xA;<![CDATA[]]></system-out></testcase>)"},
      // Several failed expectations: the first one's message, all of them in the text.
      {test_named("many"), TestOutcome::failed(),
       "\nthread 'many' (3) panicked at a.cpp:4:5:\n2 checks failed:\na.cpp:4:5: check failed: left < right\n"
       "  left: 2\nb.cpp:9:1: check failed: condition is false\n",
       R"(<testcase classname="integration" name="many" time="1.503"><failure message="check failed: left &lt; )"
       R"(right" type="assert">thread 'many' (3) panicked at a.cpp:4:5:&#xA;2 checks failed:&#xA;a.cpp:4:5: )"
       R"(check failed: left &lt; right&#xA;  left: 2&#xA;b.cpp:9:1: check failed: condition is false</failure>)"
       R"(<system-out><![CDATA[]]>&#xA;<![CDATA[thread 'many' (3) panicked at a.cpp:4:5:]]>&#xA;<![CDATA[2 checks )"
       R"(failed:]]>&#xA;<![CDATA[a.cpp:4:5: check failed: left < right]]>&#xA;<![CDATA[  left: 2]]>&#xA;)"
       R"(<![CDATA[b.cpp:9:1: check failed: condition is false]]>&#xA;<![CDATA[]]></system-out></testcase>)"},
      // A test function that returned a failure.
      {test_named("returns"), TestOutcome::failed(), "Error: bad input\n",
       R"(<testcase classname="integration" name="returns" time="1.503"><failure message="bad input" )"
       R"(type="assert">Error: bad input</failure><system-out><![CDATA[Error: bad input]]>&#xA;<![CDATA[]]>)"
       R"(</system-out></testcase>)"},
      // No panic report to read (output not captured): the failure still says so.
      {test_named("plain"), TestOutcome::failed(), "",
       R"(<testcase classname="integration" name="plain" time="1.503"><failure message="test failed" )"
       R"(type="assert"/></testcase>)"},
      {test_named("a::crash", TestKind::Unknown),
       TestOutcome::failed_with_message("test process ended by signal 11\nits output follows"), "",
       R"(<testcase classname="a" name="crash" time="1.503"><failure message="test process ended by signal )"
       R"(11" type="assert">test process ended by signal 11&#xA;its output follows</failure></testcase>)"},
      {test_named("slow"), TestOutcome::over_critical_time(), "",
       R"(<testcase classname="integration" name="slow" time="1.503"><failure message="time limit exceeded" )"
       R"(type="timeout"/></testcase>)"},
      // Ignored by their registration: never run, so no duration.
      {skipped_with_reason, ignored_outcome(skipped_with_reason), "",
       R"(<testcase classname="net" name="slow" time="0.000"><skipped message="needs the network"/></testcase>)"},
      {skipped, TestOutcome::ignored(), "",
       R"(<testcase classname="integration" name="later" time="0.000"><skipped/></testcase>)"},
      // Skipped itself: it ran until then.
      {skipped_itself, TestOutcome::ignored("no printer attached"), "",
       R"(<testcase classname="printer" name="prints" time="1.503"><skipped message="no printer attached"/>)"
       R"(</testcase>)"},
      {test_named("ok"), TestOutcome::ok(), "not shown without --show-output\n",
       R"(<testcase classname="integration" name="ok" time="1.503"/>)"},
  };
  for (const auto& c : cases) {
    RecordingStream out;
    // Showing output is off for all rows. The failed rows still expect their system-out, and the
    // passed row expects none, although its test printed something.
    JunitFileFormatter report(out, false, "net_tests", fixed_sources());
    ASSERT_FALSE(report.run_started(1, std::nullopt));
    ASSERT_FALSE(report.test_started(c.test));
    // The run times every test that ran.
    const TestOutcome outcome = c.test.ignore ? c.outcome : timed(c.outcome, 0s, 1503ms + 400us);
    // No time is measured for the report, so the formatter falls back to the run's timing. The
    // 1503.4 ms given above round down to "1.503"; a row without timing gets zero.
    ASSERT_FALSE(report.test_finished(c.test, outcome, std::nullopt, c.captured, RunSummary{}));
    ASSERT_FALSE(report.run_finished(RunSummary{}));
    // The suite's own empty system-out comes right after the last case. Including it in the search
    // shows that the case ends where the table says, with nothing added behind it.
    EXPECT_NE(out.text().find(std::string(c.element) + "<system-out/>"), std::string::npos)
        << c.test.name << "\n"
        << out.text();
  }
}

// Compares the whole text, so a change to the order of attributes, the spacing or the single
// closing line feed shows up here.
TEST(JunitFileReport, SuiteCarriesTimePlaceAndCountsOnOneLine) {
  RecordingStream out;
  JunitFileFormatter report(out, false, "net_tests", fixed_sources());
  ASSERT_FALSE(report.run_started(2, std::nullopt));
  // The tests start in one order and finish in the other. The expected document lists "second"
  // before "first", because cases follow the order of finishing.
  const TestDescriptor first = test_named("first"), second = test_named("second");
  ASSERT_FALSE(report.test_started(first));
  ASSERT_FALSE(report.test_started(second));
  // The time measured for the report wins over the run's timing of the test.
  ASSERT_FALSE(report.test_finished(second, timed(TestOutcome::ok(), 0s, 2s), 250ms, "", RunSummary{}));
  // Without a time measured for the report, the run's timing of 3 s and 2 ms is used and written
  // as "3.002", its zeros kept.
  ASSERT_FALSE(
      report.test_finished(first, timed(TestOutcome::ok(), 0s, 3s + 2ms), std::nullopt, "", RunSummary{}));
  // The counts and the suite time are written from this summary, not worked out from the two
  // results: with `suite_time` set, the stored timings are not consulted for the suite.
  RunSummary summary;
  summary.total = 2;
  summary.passed = 2;
  summary.suite_time = 3s + 2ms;
  EXPECT_FALSE(report.run_finished(summary));
  EXPECT_EQ(
      out.text(),
      R"(<?xml version="1.0" encoding="UTF-8"?><testsuites><testsuite name="net_tests" package="net_tests" id="0" )"
      R"(errors="0" failures="0" tests="2" skipped="0" time="3.002" timestamp="2026-03-01T09:30:00" )"
      R"(hostname="ci-runner-7"><testcase classname="integration" name="second" time="0.250"/>)"
      R"(<testcase classname="integration" name="first" time="3.002"/><system-out/><system-err/>)"
      R"(</testsuite></testsuites>)"
      "\n");
}

// A run cut short (its process dying) ends the document before it timed itself.
TEST(JunitFileReport, ARunCutShortLastsUntilItsLastResult) {
  // The summary passed at the end has no suite time, so the formatter must derive one from the
  // timings of the stored results.
  RecordingStream out;
  JunitFileFormatter report(out, false, "net_tests", fixed_sources());
  ASSERT_FALSE(report.run_started(2, std::nullopt));
  // Starts at 1 s and takes 5 s, so it ends at 6 s, the latest end in this run.
  ASSERT_FALSE(report.test_finished(test_named("early"), timed(TestOutcome::ok(), 1s, 5s), std::nullopt, "",
                                    RunSummary{}));
  // Starts later and is reported later, yet ends at 3 s. A formatter that took the last result, or
  // the latest start, would give the wrong suite time.
  ASSERT_FALSE(report.test_finished(test_named("late"), timed(TestOutcome::ok(), 2s, 1s), std::nullopt, "",
                                    RunSummary{}));
  // This outcome carries no timing, as for a test that was cut off. It must neither extend the
  // suite nor fail the report, and its own time is written as zero.
  ASSERT_FALSE(report.test_finished(test_named("stopped"), TestOutcome::crashed("the process ended"),
                                    std::nullopt, "", RunSummary{}));
  ASSERT_FALSE(report.run_finished(RunSummary{}));
  // "skipped" stands right before "time" in the testsuite tag alone, so this matches the suite's
  // time and not that of a case, where "time" follows the name.
  EXPECT_NE(out.text().find(R"(skipped="0" time="6.000")"), std::string::npos) << out.text();
  EXPECT_NE(out.text().find(R"(name="stopped" time="0.000")"), std::string::npos) << out.text();
}

}  // namespace
}  // namespace runner
