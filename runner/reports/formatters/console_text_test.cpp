// The texts the console reports build from numbers and descriptors.
#include <gtest/gtest.h>

#include <chrono>

#include "runner/reports/formatters/bench_text.h"
#include "runner/reports/formatters/duration_text.h"
#include "runner/reports/formatters/test_heading.h"
#include "runner/reports/formatters/use_color.h"

namespace runner {
namespace {

using namespace std::chrono_literals;

// Each row goes through both functions, so it shows one duration at two precisions. 1999999999ns
// carries through every decimal into the whole seconds and gives 2.000, while the extra nanosecond
// after 3600s disappears in the rounding.
TEST(DurationText, RoundsToThreeDecimalsForTestsAndTwoForTheRun) {
  struct Case {
    Duration duration;
    const char* exec_time;
    const char* suite_time;
  };
  const Case cases[] = {
      {0ns, "0.000s", "0.00s"},
      {52300us, "0.052s", "0.05s"},
      {520ms, "0.520s", "0.52s"},
      {62500us, "0.062s", "0.06s"},   // an exact tie goes to the even digit
      {125ms, "0.125s", "0.12s"},     // likewise
      {5ms, "0.005s", "0.01s"},       // 0.005 is stored a little above the tie
      {999500us, "1.000s", "1.00s"},  // likewise 0.9995
      {1999999999ns, "2.000s", "2.00s"},
      {3600s + 1ns, "3600.000s", "3600.00s"},
      {1234567s + 891ms, "1234567.891s", "1234567.89s"},
  };
  for (const auto& c : cases) {
    // The streamed count identifies the failing row, since all rows share these two checks.
    EXPECT_EQ(exec_time_text(c.duration), c.exec_time) << c.duration.count();
    EXPECT_EQ(suite_time_text(c.duration), c.suite_time) << c.duration.count();
  }
}

// The rows pin where commas go after rounding to two decimals: 999.994 stays below a thousand and
// gets none, and 1002003.04 keeps the zeros inside its groups. Grouping ends at the billions, so
// 1234000000000 starts with an undivided 1234.
TEST(BenchText, GroupsThousands) {
  const std::pair<double, const char*> cases[] = {
      {1234567.891, "1,234,567.89"},
      {1000.5, "1,000.50"},
      {5.5, "5.50"},
      {0, "0.00"},
      {999.994, "999.99"},
      {1000, "1,000.00"},
      {1000000.004, "1,000,000.00"},
      {1000000000, "1,000,000,000.00"},
      {12345678901.5, "12,345,678,901.50"},
      {1234000000000, "1234,000,000,000.00"},
      {1002003.04, "1,002,003.04"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(grouped_nanoseconds(value), text) << value;
}

// The spread is max minus min, here 20.5 - 10 = 10.50. The median is free of the other figures, so
// a row may place it outside their range.
TEST(BenchText, MedianRightAlignedSpreadAndThroughput) {
  const auto measurement = [](double min, double median, double max, std::size_t mb_per_s) {
    return BenchMeasurement{SampleSummary{.sum = 0, .min = min, .max = max, .median = median}, mb_per_s, {}};
  };
  // Two spaces and the 12 characters of the number make a median column 14 wide.
  EXPECT_EQ(benchmark_text(measurement(10, 1234567.891, 20.5, 0)), "  1,234,567.89 ns/iter (+/- 10.50)");
  // A throughput of 250 adds the last part; the rows with 0 end after the spread.
  EXPECT_EQ(benchmark_text(measurement(5.5, 5.5, 5.5, 250)), "          5.50 ns/iter (+/- 0.00) = 250 MB/s");
  // This median has 17 characters, more than the column, and is printed whole without padding.
  EXPECT_EQ(benchmark_text(measurement(0, 12345678901.5, 2000, 0)),
            "12,345,678,901.50 ns/iter (+/- 2,000.00)");
}

// Several descriptors set two properties at once to pin which one the heading names: a panic
// expectation wins over compile_only, an expected compile failure wins over compile_only, and
// ignore suppresses the panic text.
TEST(TestHeading, ModeTextAndBenchmarkPadding) {
  const auto make = [](std::string_view name) {
    TestDescriptor test;
    test.name = name;
    return test;
  };
  TestDescriptor plain = make("plain");
  TestDescriptor any_panic = make("any_panic");
  any_panic.panic_expectation = PanicExpectation::any_panic();
  TestDescriptor with_message = make("with_message");
  // The expected message must not show up in the heading, which reads the same as for any panic.
  with_message.panic_expectation = PanicExpectation::with_message("boom");
  with_message.compile_only = true;
  TestDescriptor compile_fail = make("compile_fail");
  compile_fail.expects_compile_failure = true;
  compile_fail.compile_only = true;
  TestDescriptor compile = make("compile");
  compile.compile_only = true;
  TestDescriptor ignored = make("ignored");
  ignored.ignore = true;
  ignored.panic_expectation = PanicExpectation::any_panic();
  TestDescriptor bench = make("bench");
  // Nothing is run here, so a null function is enough to mark the descriptor as a benchmark.
  bench.run = RunFunction::of_benchmark(nullptr);
  TestDescriptor long_bench = make("long_benchmark");
  long_bench.run = RunFunction::of_benchmark(nullptr);

  // "bench" has 5 characters and is filled up to 10, while "long_benchmark" has 14 and stays as it
  // is.
  const NamePadding measuring{10, true};
  // Same width with the flag off, which shows that the flag and not the width turns padding on.
  const NamePadding testing{10, false};
  const std::tuple<const TestDescriptor*, NamePadding, const char*> cases[] = {
      {&plain, measuring, "test plain ... "},
      {&any_panic, measuring, "test any_panic - should panic ... "},
      {&with_message, measuring, "test with_message - should panic ... "},
      {&compile_fail, measuring, "test compile_fail - compile fail ... "},
      {&compile, measuring, "test compile - compile ... "},
      {&ignored, measuring, "test ignored ... "},
      {&bench, measuring, "test bench      ... "},
      {&long_bench, measuring, "test long_benchmark ... "},
      {&bench, testing, "test bench ... "},
  };
  for (const auto& [test, padding, heading] : cases) EXPECT_EQ(test_heading(*test, padding), heading);
}

TEST(UseColor, AutoColoursOnlyCapturedRunsOnATerminal) {
  // The fields are choice, no_capture, terminal and the expected result. Always and Never are each
  // paired with conditions under which Auto would decide the opposite.
  const std::tuple<ColorChoice, bool, bool, bool> cases[] = {
      {ColorChoice::Always, true, false, true}, {ColorChoice::Never, false, true, false},
      {ColorChoice::Auto, false, true, true},   {ColorChoice::Auto, true, true, false},
      {ColorChoice::Auto, false, false, false},
  };
  for (const auto& [choice, no_capture, terminal, expected] : cases) {
    EXPECT_EQ(decide_use_color(choice, no_capture, terminal), expected)
        << static_cast<int>(choice) << no_capture << terminal;
  }
}

}  // namespace
}  // namespace runner
