/*
 * Feeds fixed events to a JsonFormatter and compares the exact text that reaches a
 * RecordingStream, which keeps the writes in memory and can be told to fail. The full run and the
 * listing drive one formatter through its calls in order and compare the result with a stored
 * file. The table tests build a fresh stream and formatter for each row, so an expected text is a
 * single line. A change to member order, spacing or number format therefore shows up as a failure
 * here.
 */
#include "runner/reports/formatters/json.h"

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

constexpr TestKind kUnit = TestKind::Unit;

// The sum stays 0 and the last member empty: the benchmark rows below vary just the minimum,
// median, maximum and throughput.
BenchMeasurement figures(double min, double median, double max, std::size_t mb_per_s) {
  return {SampleSummary{.sum = 0, .min = min, .max = max, .median = median}, mb_per_s, {}};
}

// Every line is handed over whole, in one write, and holds one line feed.
void expect_one_line_per_write(const RecordingStream& out) {
  // find gives the first line feed, so comparing it with the last index checks two things at once:
  // the write ends in a line feed and has none earlier. "a\nb\n" would give 1 against 3 and fail.
  for (const std::string& line : out.writes) {
    EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
  }
}

TEST(JsonReport, RunWithEveryOutcome) {
  RecordingStream out;
  JsonFormatter report(out, false);
  const RunSummary before;
  // The reason holds quotes and, once the C++ escapes are read, a single backslash; both need
  // escaping inside a JSON string.
  TestDescriptor ignored_with_reason = test_named("needs_network", kUnit);
  ignored_with_reason.ignore = true;
  ignored_with_reason.ignore_message = "waits for \"net\" \\ proxy";

  const TestDescriptor ok = test_named("stdin_body_accepted");
  // An IoError tests true when it holds an error, so ASSERT_FALSE means the call succeeded. It
  // stops the test at the first error, as the text compared at the end would be incomplete anyway.
  ASSERT_FALSE(report.run_started(11, std::nullopt));
  ASSERT_FALSE(report.test_started(ok));
  ASSERT_FALSE(report.test_finished(ok, TestOutcome::ok(), std::nullopt, "hidden unless shown\n", before));

  // A quote, a backslash and a tab in the name: none of them may stand raw in a JSON string.
  const TestDescriptor odd = test_named("odd \"name\" with \\ and\ttab", kUnit);
  ASSERT_FALSE(report.test_started(odd));
  ASSERT_FALSE(report.test_still_running(odd));
  // The byte FF occurs nowhere in valid UTF-8, while JSON text has to be UTF-8, so captured output
  // can't simply be copied through. The duration is 1234.5 seconds.
  ASSERT_FALSE(
      report.test_finished(odd, TestOutcome::failed(), 1234500ms, "line 1\nbad \xFF byte\n", before));

  // The name ends in three two-byte UTF-8 characters, written as hex escapes so that the bytes
  // don't depend on the encoding of the source.
  const TestDescriptor unicode = test_named("path/to/gr\xC3\xBC\xC3\x9F\xC3\xA9", kUnit);
  ASSERT_FALSE(report.test_started(unicode));
  ASSERT_FALSE(report.test_finished(unicode, TestOutcome::failed(), std::nullopt, "", before));

  // Finished without a test_started call, as are the tests after it: a result has to be reportable
  // by itself. The message spans two lines and contains quotes.
  const TestDescriptor expects_panic = test_named("must_panic", kUnit);
  ASSERT_FALSE(
      report.test_finished(expects_panic,
                           TestOutcome::failed_with_message(
                               "panic did not contain expected string\n      panic message: \"boom\""),
                           std::nullopt, "thread 'must_panic' panicked\n", before));

  // Two tests over their critical time, one with captured output and one without.
  const TestDescriptor slow = test_named("slow_one");
  ASSERT_FALSE(report.test_finished(slow, TestOutcome::over_critical_time(), 2500ms, "partial", before));
  ASSERT_FALSE(
      report.test_finished(test_named("too_slow_quiet"), TestOutcome::over_critical_time(), 2s, "", before));

  ASSERT_FALSE(report.test_finished(test_named("skipped"), TestOutcome::ignored(), std::nullopt, "", before));
  ASSERT_FALSE(report.test_finished(ignored_with_reason, ignored_outcome(ignored_with_reason), std::nullopt,
                                    "", before));

  ASSERT_FALSE(report.test_finished(test_named("bench_parse", kUnit),
                                    TestOutcome::measured(figures(1234.25, 1234.5, 1236.25, 4000)),
                                    std::nullopt, "", before));
  ASSERT_FALSE(report.test_finished(test_named("bench_tiny", kUnit),
                                    TestOutcome::measured(figures(0.0523, 0.0523, 0.0523, 1000000)),
                                    std::nullopt, "", before));
  ASSERT_FALSE(report.test_finished(test_named("bench_never_iterates", kUnit),
                                    TestOutcome::measured(figures(0, 0, 0, 0)), std::nullopt, "", before));

  // The counts match the results above: 1 passed, 5 failed (two of them over time), 2 ignored and
  // 3 measured make the 11 announced to run_started. The 4 filtered out are not part of the total.
  RunSummary summary;
  summary.total = 11;
  summary.passed = 1;
  summary.failed = 5;
  summary.ignored = 2;
  summary.measured = 3;
  summary.filtered_out = 4;
  summary.suite_time = 2s;
  EXPECT_FALSE(report.run_finished(summary));

  expect_matches_file(out.text(), "json_run_every_outcome.jsonl");
  expect_one_line_per_write(out);
}

TEST(JsonReport, SuiteLines) {
  const struct {
    // No seed leaves the member out, while 0 is a seed like others and is printed. The largest
    // 64-bit value guards against a detour through double, which would round 18446744073709551615
    // up to 18446744073709551616.
    std::optional<std::uint64_t> seed;
    std::string_view expected;
  } starts[] = {
      {std::nullopt, "{ \"type\": \"suite\", \"event\": \"started\", \"test_count\": 3 }\n"},
      {18446744073709551615u,
       "{ \"type\": \"suite\", \"event\": \"started\", \"test_count\": 3, \"shuffle_seed\": "
       "18446744073709551615 }\n"},
      {0, "{ \"type\": \"suite\", \"event\": \"started\", \"test_count\": 3, \"shuffle_seed\": 0 }\n"},
  };
  for (const auto& start : starts) {
    RecordingStream out;
    ASSERT_FALSE(JsonFormatter(out, false).run_started(3, start.seed));
    EXPECT_EQ(out.text(), start.expected);
  }

  const struct {
    // Without a suite time the exec_time member is left out rather than written as 0.
    std::optional<Duration> suite_time;
    std::string_view expected;
  } ends[] = {
      {std::nullopt,
       "{ \"type\": \"suite\", \"event\": \"ok\", \"passed\": 3, \"failed\": 0, \"ignored\": 0, "
       "\"measured\": 0, "
       "\"filtered_out\": 0 }\n"},
      {2500ms,
       "{ \"type\": \"suite\", \"event\": \"ok\", \"passed\": 3, \"failed\": 0, \"ignored\": 0, "
       "\"measured\": 0, "
       "\"filtered_out\": 0, \"exec_time\": 2.5 }\n"},
  };
  for (const auto& end : ends) {
    RecordingStream out;
    RunSummary summary;
    // No failures are set, which is what makes the event "ok".
    summary.total = summary.passed = 3;
    summary.suite_time = end.suite_time;
    EXPECT_FALSE(JsonFormatter(out, false).run_finished(summary));
    EXPECT_EQ(out.text(), end.expected);
  }
}

// A stdout member needs captured text that is not empty, and either a failed test or show_output.
// So "out\n" from a passing test appears just in the row with show_output true, while a failing
// test shows "out" without it. When both are present, stdout comes before message.
TEST(JsonReport, StdoutMemberRules) {
  const struct {
    TestOutcome outcome;
    bool show_output;
    std::string_view captured;
    std::string_view expected;
  } cases[] = {
      {TestOutcome::ok(), false, "out\n", R"({ "type": "test", "name": "t", "event": "ok" })"},
      {TestOutcome::ok(), true, "out\n",
       R"({ "type": "test", "name": "t", "event": "ok", "stdout": "out\n" })"},
      {TestOutcome::ok(), true, "", R"({ "type": "test", "name": "t", "event": "ok" })"},
      {TestOutcome::failed(), false, "", R"({ "type": "test", "name": "t", "event": "failed" })"},
      {TestOutcome::failed(), false, "out",
       R"({ "type": "test", "name": "t", "event": "failed", "stdout": "out" })"},
      {TestOutcome::failed_with_message("m"), false, "",
       R"({ "type": "test", "name": "t", "event": "failed", "message": "m" })"},
      // The message is a member of its own, never part of stdout.
      {TestOutcome::failed_with_message("m"), false, "out",
       R"({ "type": "test", "name": "t", "event": "failed", "stdout": "out", "message": "m" })"},
      {TestOutcome::ignored(), true, "", R"({ "type": "test", "name": "t", "event": "ignored" })"},
  };
  for (const auto& c : cases) {
    RecordingStream out;
    ASSERT_FALSE(JsonFormatter(out, c.show_output)
                     .test_finished(test_named("t"), c.outcome, std::nullopt, c.captured, RunSummary{}));
    // The raw string literals in the table leave out the line feed that ends the written line, so
    // it is added here.
    EXPECT_EQ(out.text(), std::string(c.expected) + "\n");
  }
}

// Seconds are written without trailing zeros and without an exponent: 2500ms gives 2.5, and 1ns
// gives 0.000000001 rather than 1e-09. 3000000001ns needs ten significant digits, more than a
// default stream precision of six would keep.
TEST(JsonReport, DurationsAreShortestSeconds) {
  const struct {
    Duration duration;
    std::string_view seconds;
  } cases[] = {
      {0ns, "0"},
      {2s, "2"},
      {2500ms, "2.5"},
      {52300us, "0.0523"},
      {1234500ms, "1234.5"},
      {1ns, "0.000000001"},
      {3000000001ns, "3.000000001"},
  };
  // A measured duration of zero still gives an exec_time of 0; the member is absent just when no
  // duration is passed, as in StdoutMemberRules.
  for (const auto& c : cases) {
    RecordingStream out;
    ASSERT_FALSE(JsonFormatter(out, false)
                     .test_finished(test_named("t"), TestOutcome::ok(), c.duration, "", RunSummary{}));
    EXPECT_EQ(out.text(), "{ \"type\": \"test\", \"name\": \"t\", \"event\": \"ok\", \"exec_time\": " +
                              std::string(c.seconds) + " }\n");
  }
}

TEST(JsonReport, ListingWithSourcePositions) {
  RecordingStream out;
  JsonFormatter report(out, false);
  TestDescriptor listed = test_named("message_file_body_accepted");
  listed.source_path = "tests\\new_alarm_intake.cpp";
  listed.start_line = 67;
  listed.start_col = 4;
  listed.end_line = 67;
  listed.end_col = 30;
  TestDescriptor bench = test_named("bench_\"quoted\"", kUnit);
  bench.ignore = true;
  bench.ignore_message = "slow \"on\" CI";
  bench.source_path = "runner/bench.cpp";
  bench.start_line = 1;
  bench.start_col = 2;
  bench.end_line = 3;
  bench.end_col = 4;

  ASSERT_FALSE(report.listing_started());
  ASSERT_FALSE(report.test_listed(listed, "test"));
  ASSERT_FALSE(report.test_listed(bench, "benchmark"));
  // The ignored benchmark counts twice, under benchmarks and under ignored, so the three numbers
  // don't add up to the two entries listed.
  ASSERT_FALSE(report.listing_finished(ListingSummary{.tests = 1, .benchmarks = 1, .ignored = 1}));

  expect_matches_file(out.text(), "json_listing.jsonl");
  expect_one_line_per_write(out);
}

TEST(JsonReport, WriteErrorIsReturned) {
  RecordingStream out;
  // Makes the very first write fail; the two calls after it are expected to report the same error.
  out.fail_at_write = 0;
  JsonFormatter report(out, false);
  EXPECT_EQ(report.listing_started(), std::errc::broken_pipe);
  EXPECT_EQ(report.test_started(test_named("t")), std::errc::broken_pipe);
  RunSummary summary;
  // The run has a failed test as well, and run_finished must still hand back the write error.
  summary.failed = 1;
  EXPECT_EQ(report.run_finished(summary), std::errc::broken_pipe);
}

}  // namespace
}  // namespace runner
