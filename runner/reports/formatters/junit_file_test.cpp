/*
 * Runs the JunitFileFormatter with a hand-moved clock and a fixed timestamp and host name, so that
 * the XML can be compared exactly. The first test gives each outcome a run of its own and looks
 * for its testcase element in the document. The second overlaps two tests in one run and compares
 * the whole document, including the suite's attributes. Both move the clock between calls, since
 * the durations come from the readings taken at those moments.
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

// A clock that moves only when told, at a fixed time and place.
struct FixedSources {
  // Shared with the function made by sources(), so a later change to *now is seen by a formatter
  // that already holds its sources.
  std::shared_ptr<Duration> now = std::make_shared<Duration>(0);
  JunitFileSources sources() const {
    // The capture copies the pointer, not the duration. The clock value thus stays alive for as
    // long as the formatter keeps the function, even if the FixedSources object is gone.
    return {[now = now] { return *now; }, [] { return std::string("2026-03-01T09:30:00"); },
            [] { return std::string("ci-runner-7"); }};
  }
};

// The printed panic report, as a failing check leaves it in the captured output.
constexpr std::string_view kPanicked =
    "starting\n"
    "\nthread 'net::http::get' (3) panicked at src/http_test.cpp:12:3:\n"
    "check failed: left == right\n  left: 1\n right: 2\n";

TEST(JunitFileReport, EachOutcomeAsCiToolsReadIt) {
  // Three ways to be ignored: by registration with a reason, by registration without one, and by
  // the test itself. In the last, `ignore` stays false, and that is what lets the formatter give
  // it a duration.
  TestDescriptor skipped_with_reason = test_named("net::slow", TestKind::Unit);
  skipped_with_reason.ignore = true;
  skipped_with_reason.ignore_message = "needs the network";
  TestDescriptor skipped = test_named("later");
  skipped.ignore = true;
  TestDescriptor skipped_itself = test_named("printer::prints");
  const struct {
    TestDescriptor test;
    TestOutcome outcome;
    // Where this holds a printed report, the failure's message and text are taken from it. Text
    // ahead of the report, such as "starting" in kPanicked, shows up in system-out alone.
    std::string_view captured;
    // The captured lines sit in separate CDATA sections joined by &#xA;, because a character
    // reference is not recognized inside CDATA. A final line feed therefore leaves an empty
    // section at the end: "Error: bad input\n" gives two sections, the second empty.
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
    // A new clock for each row, standing at 0 when the run and the test start.
    FixedSources clock;
    JunitFileFormatter report(out, false, "net_tests", clock.sources());
    ASSERT_FALSE(report.run_started(1, std::nullopt));
    ASSERT_FALSE(report.test_started(c.test));
    *clock.now = 1503ms + 400us;
    // No measured duration is passed, so the formatter works it out: the clock went from 0 to
    // 1503.4 ms, which rounds to "1.503". The two tests ignored by registration show "0.000" in
    // spite of the same clock.
    ASSERT_FALSE(report.test_finished(c.test, c.outcome, std::nullopt, c.captured, RunSummary{}));
    // The summary stays at its defaults, as the suite's counts are not compared here.
    ASSERT_FALSE(report.run_finished(RunSummary{}));
    // Adding the suite's own empty system-out to the searched text proves that the element ends
    // where expected and that nothing follows it within the suite.
    EXPECT_NE(out.text().find(std::string(c.element) + "<system-out/>"), std::string::npos)
        << c.test.name << "\n"
        << out.text();
  }
}

TEST(JunitFileReport, SuiteCarriesTimePlaceAndCountsOnOneLine) {
  RecordingStream out;
  // Started at 10 s rather than 0, so that a reading used as a duration by mistake would show in
  // the result.
  FixedSources clock;
  *clock.now = 10s;
  JunitFileFormatter report(out, false, "net_tests", clock.sources());
  ASSERT_FALSE(report.run_started(2, std::nullopt));
  const TestDescriptor first = test_named("first"), second = test_named("second");
  // Both tests start at 10 s and overlap; their starts have to be kept apart by name.
  ASSERT_FALSE(report.test_started(first));
  ASSERT_FALSE(report.test_started(second));
  *clock.now = 12s;
  // A duration the run measured itself wins over the report's own.
  ASSERT_FALSE(report.test_finished(second, TestOutcome::ok(), 250ms, "", RunSummary{}));
  *clock.now = 13s + 2ms;
  // 13.002 s minus the start at 10 s gives "3.002". This test started first but finished last, so
  // its element comes second: the document follows the order of finishing.
  ASSERT_FALSE(report.test_finished(first, TestOutcome::ok(), std::nullopt, "", RunSummary{}));
  RunSummary summary;
  summary.total = 2;
  summary.passed = 2;
  // The clock has not moved since the last test finished, so the suite's time is 3.002 too. It is
  // not 3.252, the sum of both tests.
  EXPECT_FALSE(report.run_finished(summary));
  // The whole text is compared, which also proves that the declaration and the document share one
  // line. The closing line feed is a literal of its own because a raw string would keep the
  // backslash.
  EXPECT_EQ(
      out.text(),
      R"(<?xml version="1.0" encoding="UTF-8"?><testsuites><testsuite name="net_tests" package="net_tests" id="0" )"
      R"(errors="0" failures="0" tests="2" skipped="0" time="3.002" timestamp="2026-03-01T09:30:00" )"
      R"(hostname="ci-runner-7"><testcase classname="integration" name="second" time="0.250"/>)"
      R"(<testcase classname="integration" name="first" time="3.002"/><system-out/><system-err/>)"
      R"(</testsuite></testsuites>)"
      "\n");
}

}  // namespace
}  // namespace runner
