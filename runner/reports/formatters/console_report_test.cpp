// Whole pretty and terse reports, driven by scripted runs and listings and
// compared byte for byte with expected-output files. Colours show up in the
// files as the "<c{N}>" and "<reset>" markers of the in-memory terminal.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/output_stream.h"
#include "runner/reports/formatters/machine_report_test_support.h"
#include "runner/reports/formatters/pretty.h"
#include "runner/reports/formatters/terse.h"

namespace runner {
namespace {

using namespace std::chrono_literals;

using testing::benchmark_named;
using testing::expect_matches_file;
using testing::ignored_outcome;
using testing::ignored_test;
using testing::test_named;

// The arguments read low, middle, high, while the struct takes the median last. The sum stays 0
// and the samples empty, as benchmark_text uses neither.
BenchMeasurement figures(double min, double median, double max, std::size_t mb_per_s) {
  return {SampleSummary{.sum = 0, .min = min, .max = max, .median = median}, mb_per_s, {}};
}

// Calls a report the way the run loop does: the result goes to the report
// with the summary as it was before, then it is counted.
class ScriptedRun {
 public:
  explicit ScriptedRun(ReportFormatter& report) : report_(report) {}

  // Sets the total before any result is counted. EXPECT_FALSE here and below means that the report
  // returned no output error.
  void start(std::uint64_t count, std::optional<std::uint64_t> seed = std::nullopt) {
    summary_.total = count;
    EXPECT_FALSE(report_.run_started(count, seed));
  }
  void started(const TestDescriptor& test) { EXPECT_FALSE(report_.test_started(test)); }
  void still_running(const TestDescriptor& test) { EXPECT_FALSE(report_.test_still_running(test)); }
  void finished(const TestDescriptor& test, const TestOutcome& outcome, std::optional<Duration> time = {},
                std::string captured = {}) {
    EXPECT_FALSE(report_.test_finished(test, outcome, time, captured, summary_));
    // The captured text is moved into the summary only after the report has been given it; the
    // other way round, the report would get a moved-from string.
    summary_.record(test, outcome, std::move(captured));
  }
  // started() and finished() back to back, as in a single-thread run.
  void ran(const TestDescriptor& test, const TestOutcome& outcome, std::optional<Duration> time = {},
           std::string captured = {}) {
    started(test);
    finished(test, outcome, time, std::move(captured));
  }
  // The suite time and the filtered count are filled in last, just before the report gets the
  // final summary. The result says whether the run passed, so a test can check that along with the
  // text.
  bool finish(std::optional<Duration> suite_time, std::uint64_t filtered_out = 0) {
    summary_.suite_time = suite_time;
    summary_.filtered_out = filtered_out;
    EXPECT_FALSE(report_.run_finished(summary_));
    return summary_.succeeded();
  }

 private:
  // Held by reference, so each test declares its report before the run, and the stream before the
  // report.
  ReportFormatter& report_;
  RunSummary summary_;
};

// Drives a listing from start to end. The kind of an entry's run function decides both the word
// passed to the report and which total grows, so the totals handed over at the end match the lines
// listed.
void list(ReportFormatter& report, const std::vector<TestDescriptor>& entries) {
  ListingSummary summary;
  EXPECT_FALSE(report.listing_started());
  for (const auto& entry : entries) {
    const bool benchmark = entry.run.kind == RunFunction::Kind::Benchmark;
    ++(benchmark ? summary.benchmarks : summary.tests);
    EXPECT_FALSE(report.test_listed(entry, benchmark ? "benchmark" : "test"));
  }
  EXPECT_FALSE(report.listing_finished(summary));
}

TEST(PrettyReport, SingleThreadRunWithEveryOutcomeAndModeText) {
  platform::StringStream out;
  const auto sum = benchmark_named("bench_sum");
  const auto copy = benchmark_named("bench_memcpy");
  // The width is that of "bench_memcpy", 12 characters, so the shorter "bench_sum" has to be
  // padded to line up.
  PrettyFormatter report(
      out, ConsoleOptions{.use_color = true, .name_width = copy.name.size(), .benchmark_mode = true});
  ScriptedRun run(report);

  TestDescriptor should_panic = test_named("must_panic");
  should_panic.panic_expectation = PanicExpectation::with_message("boom");
  TestDescriptor compile_fail = test_named("compile_fail_case");
  compile_fail.expects_compile_failure = true;
  TestDescriptor compile_only = test_named("compile_only_case");
  compile_only.compile_only = true;
  TestDescriptor ignored_panicking = ignored_test("needs_network", "waits for the proxy");
  ignored_panicking.panic_expectation = PanicExpectation::any_panic();
  const auto slow = test_named("slow_one");

  // Ten is the number of results scripted below; nothing in ScriptedRun checks the two against
  // each other, so keep them equal when adding a test.
  run.start(10);
  run.ran(test_named("alpha_ok"), TestOutcome::ok(), std::nullopt, "printed but passed\n");
  run.ran(should_panic, TestOutcome::failed_with_message("panic did not occur"));
  // The byte 0xFF never occurs in valid UTF-8. The space after it also ends the hex escape, which
  // would otherwise take in following hex digits.
  run.ran(compile_fail, TestOutcome::failed(), std::nullopt, "line one\nbad byte \xFF here\n");
  run.ran(compile_only, TestOutcome::ok());
  run.ran(ignored_test("skipped", std::nullopt), TestOutcome::ignored());
  run.ran(ignored_panicking, ignored_outcome(ignored_panicking));
  // Started and finished apart, so that the still-running notice falls between the two while the
  // test's line is open.
  run.started(slow);
  run.still_running(slow);
  run.finished(slow, TestOutcome::ok());
  // The median lies outside min and max, which does no harm as the figures are only formatted:
  // "1,234,567.89" with a spread of 2000.5 - 1000, "1,000.50". A throughput of 0 leaves the MB/s
  // part out.
  run.ran(sum, TestOutcome::measured(figures(1000, 1234567.891, 2000.5, 0)));
  // Equal bounds give a spread of "0.00", and the throughput adds " = 250 MB/s".
  run.ran(copy, TestOutcome::measured(figures(5.5, 5.5, 5.5, 250)));
  // In byte order an upper-case Z comes before every lower-case letter, so this failure, though
  // last to finish, would sort ahead of "compile_fail_case" and "must_panic".
  run.ran(test_named("Zebra_upper"), TestOutcome::failed());
  EXPECT_FALSE(run.finish(1234ms, 2));

  expect_matches_file(out.text(), "pretty_single_thread.txt");
}

TEST(PrettyReport, MultiThreadRunWithTimeLimitsAndShownOutput) {
  platform::StringStream out;
  PrettyFormatter report(out, ConsoleOptions{.use_color = true,
                                             .multithreaded = true,
                                             .report_thresholds = ReportThresholds{},
                                             .show_output = true});
  ScriptedRun run(report);
  const auto fast = test_named("fast");
  const auto warned = test_named("warned");
  const auto critical_unit = test_named("critical_unit", TestKind::Unit);
  const auto too_slow = test_named("too_slow");
  const auto skipped = ignored_test("skipped", std::nullopt);

  run.start(5, 42);
  // All five start before any finishes, and the results below come in another order, which a
  // single-thread run cannot produce.
  for (const auto* test : {&fast, &warned, &critical_unit, &too_slow, &skipped}) run.started(*test);
  run.still_running(too_slow);
  run.finished(warned, TestOutcome::ok(), 500ms);
  // 52300us is 52.3 ms, a time that is not a whole number of milliseconds.
  run.finished(fast, TestOutcome::ok(), 52300us, "hello from fast\n");
  run.finished(critical_unit, TestOutcome::ok(), 100ms);
  // This captured text has no newline at its end, unlike the one from "fast".
  run.finished(too_slow, TestOutcome::over_critical_time(), 1500ms, "slow output");
  run.finished(skipped, TestOutcome::ignored());
  // The run fails although no test body did: going over the critical time counts as a failure.
  EXPECT_FALSE(run.finish(3500ms, 1));

  expect_matches_file(out.text(), "pretty_multi_thread_time_limits.txt");
}

TEST(PrettyReport, WithoutColourDurationsArePlain) {
  platform::StringStream out;
  PrettyFormatter report(out, ConsoleOptions{.report_thresholds = ReportThresholds{}});
  ScriptedRun run(report);
  run.start(2);
  // The outcome is ok at the same 1500ms that came with over_critical_time in the test before: the
  // script hands over outcome and time separately, and ScriptedRun does not derive one from the
  // other.
  run.ran(test_named("critical"), TestOutcome::ok(), 1500ms);
  run.ran(test_named("Failing"), TestOutcome::failed(), 10ms);
  EXPECT_FALSE(run.finish(std::nullopt));

  expect_matches_file(out.text(), "pretty_plain.txt");
}

TEST(PrettyReport, RunOfNoTests) {
  platform::StringStream out;
  PrettyFormatter report(out, ConsoleOptions{.use_color = true, .multithreaded = true, .show_output = true});
  ScriptedRun run(report);
  run.start(0);
  // A run with nothing to do passes, even when three tests were filtered out.
  EXPECT_TRUE(run.finish(4ms, 3));

  expect_matches_file(out.text(), "pretty_no_tests.txt");
}

TEST(PrettyReport, Listings) {
  platform::StringStream filled;
  PrettyFormatter filled_report(filled, ConsoleOptions{});
  // One test and two benchmarks, so the totals need both a singular and a plural; the empty
  // listing below covers zero.
  list(filled_report, {test_named("b_test"), benchmark_named("bench_one"), benchmark_named("bench_two")});
  expect_matches_file(filled.text(), "pretty_listing.txt");

  platform::StringStream empty;
  PrettyFormatter empty_report(empty, ConsoleOptions{});
  list(empty_report, {});
  EXPECT_EQ(empty.text(), "0 tests, 0 benchmarks\n");
}

TEST(TerseReport, TwoHundredPassingTests) {
  platform::StringStream out;
  TerseFormatter report(out, ConsoleOptions{.multithreaded = true});
  ScriptedRun run(report);
  run.start(200);
  for (int i = 0; i < 200; ++i) run.ran(test_named("t"), TestOutcome::ok());
  EXPECT_TRUE(run.finish(100ms));

  expect_matches_file(out.text(), "terse_200_passing.txt");
}

TEST(TerseReport, MultiThreadRunWithEveryOutcome) {
  platform::StringStream out;
  const auto bench = benchmark_named("bench_x");
  TerseFormatter report(
      out,
      ConsoleOptions{.use_color = true, .multithreaded = true, .name_width = 10, .benchmark_mode = true});
  ScriptedRun run(report);
  const auto passing = test_named("passing");

  // Thirteen results follow, with passes placed before, between and after the other outcomes so
  // that the short progress marks are interrupted and taken up again.
  run.start(13);
  for (int i = 0; i < 5; ++i) run.ran(passing, TestOutcome::ok());
  run.ran(test_named("broken"), TestOutcome::failed(), std::nullopt, "broken output\n");
  run.ran(passing, TestOutcome::ok(), 2s);
  run.ran(passing, TestOutcome::ok());
  run.ran(ignored_test("skipped", "not today"), TestOutcome::ignored("not today"));
  // Sent for a test that has already finished: the script only wants the notice in the middle of
  // the run.
  run.still_running(passing);
  run.ran(test_named("late"), TestOutcome::over_critical_time(), 3s);
  run.ran(bench, TestOutcome::measured(figures(10, 1000.5, 30, 0)));
  run.ran(test_named("Wrong_panic"), TestOutcome::failed_with_message("unexpected panic text"));
  run.ran(passing, TestOutcome::ok());
  EXPECT_FALSE(run.finish(2500ms));

  expect_matches_file(out.text(), "terse_multi_thread.txt");
}

TEST(TerseReport, SingleThreadBenchmarksShowTheirHeadingWhenStarted) {
  platform::StringStream out;
  // Here multithreaded stays false, and 12 is the length of "bench_longer". An ordinary test runs
  // first, so the benchmarks begin after a progress mark.
  TerseFormatter report(out, ConsoleOptions{.use_color = true, .name_width = 12, .benchmark_mode = true});
  ScriptedRun run(report);
  run.start(3);
  run.ran(test_named("plain"), TestOutcome::ok());
  run.ran(benchmark_named("bench_y"), TestOutcome::measured(figures(1, 2, 3, 7)));
  run.ran(benchmark_named("bench_longer"), TestOutcome::measured(figures(1, 2, 3, 0)));
  EXPECT_TRUE(run.finish(1s));

  expect_matches_file(out.text(), "terse_single_thread_benchmarks.txt");
}

TEST(TerseReport, FailuresSectionEvenWhenOnlyTimeLimitsFailed) {
  platform::StringStream out;
  TerseFormatter report(out, ConsoleOptions{.multithreaded = true, .show_output = true});
  ScriptedRun run(report);
  run.start(2);
  run.ran(test_named("passes"), TestOutcome::ok(), std::nullopt, "hi\n");
  // The only failure is one of time, and it carries captured output of its own beside that of the
  // passing test.
  run.ran(test_named("too_slow"), TestOutcome::over_critical_time(), std::nullopt, "ignored output\n");
  EXPECT_FALSE(run.finish(1s));

  expect_matches_file(out.text(), "terse_time_failure_only.txt");
}

TEST(TerseReport, SingleIgnoredTestWithMessageIsNamedAfterTheSummary) {
  const auto with_message = ignored_test("needs_network", "waits for the proxy");
  platform::StringStream out;
  TerseFormatter report(out, ConsoleOptions{});
  ScriptedRun run(report);
  run.start(1);
  run.ran(with_message, ignored_outcome(with_message));
  // An ignored test does not make the run fail.
  EXPECT_TRUE(run.finish(1ms));
  expect_matches_file(out.text(), "terse_single_ignored.txt");

  // Two tests announced, or no message: nothing is added after the summary.
  for (const auto& [count, test] : {std::pair<std::uint64_t, TestDescriptor>{2, with_message},
                                    {1, ignored_test("needs_network", std::nullopt)}}) {
    platform::StringStream other;
    TerseFormatter other_report(other, ConsoleOptions{});
    ScriptedRun other_run(other_report);
    other_run.start(count);
    other_run.ran(test, ignored_outcome(test));
    other_run.finish(1ms);
    // 1ms shows as 0.00 at two decimals. Matching the very end of the text proves that nothing
    // follows the summary.
    EXPECT_TRUE(other.text().ends_with("finished in 0.00s\n\n")) << other.text();
  }
}

TEST(TerseReport, ListingHasOnlyTheEntryLines) {
  platform::StringStream out;
  TerseFormatter report(out, ConsoleOptions{});
  list(report, {test_named("b_test"), benchmark_named("bench_one")});
  // No line of totals follows, unlike in the pretty listing.
  EXPECT_EQ(out.text(), "b_test: test\nbench_one: benchmark\n");
}

// A terminal whose n-th call (write or colour change) fails, as a closed
// pipe would, and that counts the calls made after that failure.
class FailingTerminal final : public platform::Terminal {
 public:
  explicit FailingTerminal(int fail_at) : fail_at_(fail_at) {}
  std::error_code write(std::string_view) override { return call(); }
  std::error_code set_foreground(int) override { return call(); }
  std::error_code reset_color() override { return call(); }
  // The failing call itself is not counted: with fail_at 3 it brings calls_ to 4, so 6 calls in
  // all give 6 - 3 - 1 = 2.
  int calls_after_failure() const { return calls_ > fail_at_ + 1 ? calls_ - fail_at_ - 1 : 0; }
  bool failed() const { return calls_ > fail_at_; }

 private:
  std::error_code call() {
    // Compares the count before it grows, so calls are numbered from 0. Later calls succeed again:
    // a report that carried on past the error would not be stopped here, but calls_after_failure
    // would show it.
    return calls_++ == fail_at_ ? std::make_error_code(std::errc::broken_pipe) : std::error_code{};
  }
  int fail_at_;
  int calls_ = 0;
};

// Runs a script that stops at the first error, like the runner; returns that error.
IoError run_until_error(ReportFormatter& report) {
  const auto ok = test_named("ok_test");
  const auto slow = test_named("slow_test");
  const auto bad = test_named("bad_test");
  RunSummary summary;
  if (auto error = report.run_started(3, 7)) return error;
  if (auto error = report.test_started(ok)) return error;
  // Follows the order of ScriptedRun: the report sees the summary without this result, which is
  // recorded only once the report has returned no error.
  if (auto error = report.test_finished(ok, TestOutcome::ok(), 1ms, "out", summary)) return error;
  summary.record(ok, TestOutcome::ok(), "out");
  if (auto error = report.test_started(slow)) return error;
  if (auto error = report.test_still_running(slow)) return error;
  if (auto error = report.test_finished(slow, TestOutcome::over_critical_time(), 2s, "", summary))
    return error;
  summary.record(slow, TestOutcome::over_critical_time(), "");
  if (auto error = report.test_finished(bad, TestOutcome::failed(), 1ms, "bad out", summary)) return error;
  summary.record(bad, TestOutcome::failed(), "bad out");
  summary.suite_time = 1s;
  return report.run_finished(summary);
}

TEST(ConsoleReports, FirstOutputErrorEndsTheOperation) {
  for (const bool terse : {false, true}) {
    // Has no upper bound of its own: each pass moves the failure one call later, until the script
    // ends before reaching it.
    for (int fail_at = 0;; ++fail_at) {
      FailingTerminal out(fail_at);
      // A new terminal and report for each pass, so nothing written or remembered in an earlier
      // one carries over.
      std::unique_ptr<ReportFormatter> report;
      if (terse) {
        report =
            std::make_unique<TerseFormatter>(out, ConsoleOptions{.use_color = true, .show_output = true});
      } else {
        // Colour, shown output and, for pretty, time thresholds are switched on so that the script
        // passes through more of the writing code.
        report = std::make_unique<PrettyFormatter>(
            out,
            ConsoleOptions{.use_color = true, .report_thresholds = ReportThresholds{}, .show_output = true});
      }
      const IoError error = run_until_error(*report);
      // Must come before the checks: in the last pass no call failed, so there is no error to
      // expect.
      if (!out.failed()) break;  // the script made fewer calls than fail_at: all failures covered
      EXPECT_EQ(error, std::make_error_code(std::errc::broken_pipe))
          << "terse=" << terse << " at " << fail_at;
      // Returning the right error is not enough; the report must also have stopped using the
      // terminal at once.
      EXPECT_EQ(out.calls_after_failure(), 0) << "terse=" << terse << " at " << fail_at;
    }
  }
}

}  // namespace
}  // namespace runner
