/*
 * Checks the exact text of log lines, first through a table of outcomes and times, then for listed
 * entries. Each case compares the whole line, including the line feed.
 */
#include "runner/reports/log_lines.h"

#include <gtest/gtest.h>

#include <chrono>

namespace runner {
namespace {

using namespace std::chrono_literals;

TEST(LogLines, OneLinePerResult) {
  TestDescriptor test;
  test.name = "stdin_body_accepted";
  TestDescriptor ignored_with_message = test;
  ignored_with_message.ignore = true;
  ignored_with_message.ignore_message = "needs the network";
  // The spread shown is max minus min: 2000.5 - 1000 gives "+/- 1,000.50". The median 1234567.891
  // appears with two decimals and grouped thousands.
  const BenchMeasurement figures{
      SampleSummary{.sum = 0, .min = 1000, .max = 2000.5, .median = 1234567.891}, 12, {}};

  // Descriptors are held by pointer, so the two above must outlive the table. The times cover
  // rounding to milliseconds, 52300us becoming "0.052s", and padding, 2s becoming "2.000s";
  // nullopt leaves out the angle brackets.
  const std::tuple<const TestDescriptor*, TestOutcome, std::optional<Duration>, const char*> cases[] = {
      {&test, TestOutcome::ok(), std::nullopt, "ok stdin_body_accepted\n"},
      {&test, TestOutcome::ok(), 52300us, "ok stdin_body_accepted <0.052s>\n"},
      {&test, TestOutcome::failed(), 2s, "failed stdin_body_accepted <2.000s>\n"},
      {&test, TestOutcome::failed_with_message("panic did not occur"), std::nullopt,
       "failed: panic did not occur stdin_body_accepted\n"},
      {&test, TestOutcome::ignored(), std::nullopt, "ignored stdin_body_accepted\n"},
      {&ignored_with_message, TestOutcome::ignored("needs the network"), std::nullopt,
       "ignored: needs the network stdin_body_accepted\n"},
      {&test, TestOutcome::over_critical_time(), 1500ms,
       "failed (time limit exceeded) stdin_body_accepted <1.500s>\n"},
      {&test, TestOutcome::measured(figures), std::nullopt,
       "  1,234,567.89 ns/iter (+/- 1,000.50) = 12 MB/s stdin_body_accepted\n"},
  };
  for (const auto& [descriptor, outcome, time, line] : cases) {
    EXPECT_EQ(run_log_line(*descriptor, outcome, time), line);
  }
}

// The kind is the caller's word and is not derived from the descriptor, so one descriptor yields
// both lines.
TEST(LogLines, OneLinePerListedEntry) {
  TestDescriptor test;
  test.name = "bench_parse";
  EXPECT_EQ(listing_log_line(test, "benchmark"), "benchmark bench_parse\n");
  EXPECT_EQ(listing_log_line(test, "test"), "test bench_parse\n");
}

}  // namespace
}  // namespace runner
