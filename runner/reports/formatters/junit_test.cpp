/*
 * Feeds scripted events straight into a JunitFormatter and checks the bytes it sends to a
 * RecordingStream. The events follow the order of a real run: run_started puts out the XML
 * declaration, test_finished hands over results that the formatter holds back, and run_finished
 * writes the suite and its test cases. An event returns an error that is false on success, so
 * ASSERT_FALSE ends a test at the first failed write. Times and counts are made up, which keeps
 * the expected documents fixed.
 */
#include "runner/reports/formatters/junit.h"

#include <gtest/gtest.h>

#include <chrono>

#include "runner/reports/formatters/machine_report_test_support.h"

namespace runner {
namespace {

using namespace std::chrono_literals;
using testing::expect_matches_file;
using testing::ignored_outcome;
using testing::RecordingStream;
using testing::test_named;

// Compared with the whole text before the run ends, so it also pins that no line feed follows the
// declaration.
constexpr std::string_view kDeclaration = R"(<?xml version="1.0" encoding="UTF-8"?>)";

// Other fields, such as the passed count and the failure lists, keep their defaults. The suite
// time of 3s has no place in the document that ThreePassingTestsMakeOneLine spells out.
RunSummary counts(std::uint64_t total, std::uint64_t failed, std::uint64_t ignored) {
  RunSummary summary;
  summary.total = total;
  summary.failed = failed;
  summary.ignored = ignored;
  summary.suite_time = 3s;
  return summary;
}

TEST(JunitReport, ThreePassingTestsMakeOneLine) {
  RecordingStream out;
  JunitFormatter report(out, false);
  const TestDescriptor tests[] = {test_named("message_file_body_accepted"),
                                  test_named("positional_mangled_body_rejected"),
                                  test_named("stdin_body_accepted")};

  // The seed 42 must leave no trace: the expected document below has no field for it.
  ASSERT_FALSE(report.run_started(3, 42));
  for (const TestDescriptor& test : tests) {
    ASSERT_FALSE(report.test_started(test));
    ASSERT_FALSE(report.test_still_running(test));
    // With show_output false the text "printed\n" has to be dropped, and a missing time has to
    // come out as time="0".
    ASSERT_FALSE(report.test_finished(test, TestOutcome::ok(), std::nullopt, "printed\n", RunSummary{}));
  }
  // Until the run ends the declaration is all there is.
  EXPECT_EQ(out.text(), kDeclaration);

  EXPECT_FALSE(report.run_finished(counts(3, 0, 0)));
  EXPECT_EQ(out.text(),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><testsuites><testsuite name=\"test\" package=\"test\" "
            "id=\"0\" errors=\"0\" failures=\"0\" tests=\"3\" skipped=\"0\" >"
            "<testcase classname=\"integration\" name=\"message_file_body_accepted\" time=\"0\"/>"
            "<testcase classname=\"integration\" name=\"positional_mangled_body_rejected\" time=\"0\"/>"
            "<testcase classname=\"integration\" name=\"stdin_body_accepted\" time=\"0\"/>"
            "<system-out/><system-err/></testsuite></testsuites>\n");
  EXPECT_GT(out.writes.size(), 3u) << "the document is written piece by piece";
}

// Runs with show_output on and compares with a stored file, since the document is too long to
// spell out here. A new case needs its line in that file and new counts at the end.
TEST(JunitReport, EveryOutcome) {
  RecordingStream out;
  JunitFormatter report(out, true);
  const RunSummary before;
  TestDescriptor ignored = test_named("ignored_one", TestKind::Unit);
  ignored.ignore = true;
  ignored.ignore_message = "not today";

  ASSERT_FALSE(report.run_started(11, std::nullopt));
  // A time below one second (52300us is 0.0523 s) together with output of two lines from a passing
  // test.
  ASSERT_FALSE(report.test_finished(test_named("shown_output", TestKind::Unit), TestOutcome::ok(), 52300us,
                                    "a\nb", before));
  ASSERT_FALSE(
      report.test_finished(test_named("io::quiet", TestKind::Unit), TestOutcome::ok(), 2s, "", before));
  ASSERT_FALSE(
      report.test_finished(test_named("failed_quietly"), TestOutcome::failed(), std::nullopt, "", before));
  ASSERT_FALSE(report.test_finished(test_named("lib.cpp - parse (line 3)", TestKind::Doctest),
                                    TestOutcome::failed(), 2500ms, "a\n\nb ]]> <?pi?>\n", before));
  // Quotes and markup stand in both the name and the message, and the message holds a line feed,
  // so the escaping is tried in more than one place. The time is 1234.5 s.
  ASSERT_FALSE(
      report.test_finished(test_named("odd \"<&>\" name", TestKind::Unknown),
                           TestOutcome::failed_with_message(
                               "panic did not contain expected string\n      panic message: \"a & <b>\""),
                           1234500ms, "thread panicked\n", before));
  ASSERT_FALSE(report.test_finished(test_named("no_output_message", TestKind::Unit),
                                    TestOutcome::failed_with_message("one line"), std::nullopt, "", before));
  ASSERT_FALSE(report.test_finished(test_named("slow::case", TestKind::Unit),
                                    TestOutcome::over_critical_time(), 52300us, "never shown", before));
  ASSERT_FALSE(report.test_finished(ignored, ignored_outcome(ignored), std::nullopt, "", before));
  ASSERT_FALSE(report.test_finished(
      test_named("parser::bench_parse", TestKind::Unit),
      TestOutcome::measured({SampleSummary{.sum = 1234.5, .min = 1, .max = 9, .median = 5}, 4000, {}}),
      std::nullopt, "", before));
  // A value-initialized measurement covers a benchmark with nothing recorded.
  ASSERT_FALSE(report.test_finished(test_named("bench_zero", TestKind::Unit),
                                    TestOutcome::measured(BenchMeasurement{}), std::nullopt, "", before));
  // The name mixes two-byte UTF-8 letters with a line feed that would break the one-line document
  // if written raw. The lone 0xFF in the output is not valid UTF-8.
  ASSERT_FALSE(report.test_finished(test_named("gr\xC3\xBC\xC3\x9F/line\nfeed", TestKind::Integration),
                                    TestOutcome::ok(), std::nullopt, "bad \xFF byte", before));

  // These numbers are kept by hand: eleven results above, five of them failures (the one over the
  // critical time included) and one ignored.
  EXPECT_FALSE(report.run_finished(counts(11, 5, 1)));
  expect_matches_file(out.text(), "junit_every_outcome.xml");
}

TEST(JunitReport, PassingOutputOnlyWithShowOutput) {
  for (const bool show_output : {false, true}) {
    RecordingStream out;
    JunitFormatter report(out, show_output);
    // There is no run_started here, so the document lacks its declaration; the check below
    // therefore searches for the test case instead of comparing everything.
    ASSERT_FALSE(report.test_finished(test_named("t"), TestOutcome::ok(), std::nullopt, "a\n", RunSummary{}));
    ASSERT_FALSE(report.run_finished(counts(1, 0, 0)));
    // The output "a\n" ends in a line feed, so an empty CDATA section follows the reference:
    // cdata_text() keeps the last section even when nothing is in it.
    const std::string expected_case =
        show_output ? R"(<testcase classname="integration" name="t" time="0"><system-out>)"
                      R"(<![CDATA[a]]>&#xA;<![CDATA[]]></system-out></testcase>)"
                    : R"(<testcase classname="integration" name="t" time="0"/>)";
    EXPECT_NE(out.text().find(expected_case), std::string::npos) << out.text();
  }
}

// All three listing events must succeed without a single write, not even an empty one, which
// RecordingStream would also record.
TEST(JunitReport, ListingWritesNothing) {
  RecordingStream out;
  JunitFormatter report(out, false);
  EXPECT_FALSE(report.listing_started());
  EXPECT_FALSE(report.test_listed(test_named("t"), "test"));
  EXPECT_FALSE(report.listing_finished(ListingSummary{}));
  EXPECT_TRUE(out.writes.empty());
}

TEST(JunitReport, WriteErrorLeavesTheDocumentUnfinishedAndDropsTheResults) {
  RecordingStream out;
  JunitFormatter report(out, false);
  ASSERT_FALSE(report.run_started(2, std::nullopt));
  ASSERT_FALSE(report.test_finished(test_named("a"), TestOutcome::ok(), std::nullopt, "", RunSummary{}));
  ASSERT_FALSE(report.test_finished(test_named("b"), TestOutcome::ok(), std::nullopt, "", RunSummary{}));
  // The value is the number of writes that succeed first: indexes 0 to 3 are recorded and the
  // fifth write, due for the second test case, fails.
  out.fail_at_write = 4;  // declaration, testsuites, testsuite, first test case

  EXPECT_EQ(report.run_finished(counts(2, 0, 0)), std::errc::broken_pipe);
  EXPECT_EQ(out.writes.size(), 4u);
  // The document's only line feed is its last byte, so finding none shows that the end was not
  // written.
  EXPECT_EQ(out.text().find('\n'), std::string::npos);

  // RecordingStream does not record a failed write, so its count would stay at 4 and each further
  // write would fail too. Both the limit and the old pieces have to go before the next run.
  out.fail_at_write.reset();
  out.writes.clear();
  // The same formatter finishes a second time. A "<testcase" here would mean that "a" or "b"
  // outlived the failed run and leaked into the next document.
  ASSERT_FALSE(report.run_finished(counts(0, 0, 0)));
  EXPECT_EQ(out.text().find("<testcase"), std::string::npos) << out.text();
}

}  // namespace
}  // namespace runner
