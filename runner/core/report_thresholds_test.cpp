/*
 * Checks how the time settings are parsed, refused and applied to a test's duration. Each case
 * hands the readers an environment built from name and value pairs, so what it expects is visible
 * beside its input. Refused values surface as panics, whose complete message is compared through
 * panic_message_of, which pins the wording as well as the failure.
 */
#include "runner/core/report_thresholds.h"
#include "runner/test_support.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "runner/core/panic.h"

namespace runner {
namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;
using std::chrono::seconds;

constexpr auto environment = testing_support::environment_of;

using testing_support::panic_message_of;

constexpr std::string_view kSetting = "ITEST_INTEGRATION_TIME";

TEST(ReadThresholds, UnsetGivesNothing) {
  EXPECT_EQ(read_thresholds(kSetting, environment({})), std::nullopt);
}

TEST(ReadThresholds, ReadsWarnAndCriticalMilliseconds) {
  struct Case {
    std::string value;
    milliseconds warn, critical;
  };
  // Equal bounds are in order, zero is a valid bound, and each number may have a leading plus
  // sign.
  for (const Case& c : {Case{"500,2000", milliseconds(500), milliseconds(2000)},
                        Case{"500,500", milliseconds(500), milliseconds(500)},
                        Case{"+5,+10", milliseconds(5), milliseconds(10)}, Case{"0,0", {}, {}}}) {
    const auto pair = read_thresholds(kSetting, environment({{std::string(kSetting), c.value}}));
    // Stops the test here on failure, since the lines below dereference the optional.
    ASSERT_TRUE(pair.has_value()) << c.value;
    EXPECT_EQ(pair->warn, c.warn) << c.value;
    EXPECT_EQ(pair->critical, c.critical) << c.value;
  }
}

TEST(ReadThresholds, HugeValuesSaturateInOrder) {
  // The second number is the largest 64-bit unsigned value. That many milliseconds cannot be held
  // in nanoseconds, so the bound has to clamp to the maximum; a wrapped product could fall below
  // the warn time and be refused as out of order.
  const auto pair =
      read_thresholds(kSetting, environment({{std::string(kSetting), "1,18446744073709551615"}}));
  ASSERT_TRUE(pair.has_value());
  EXPECT_EQ(pair->warn, milliseconds(1));
  EXPECT_EQ(pair->critical, nanoseconds::max());
}

TEST(ReadThresholds, MalformedValuesAreFatal) {
  const std::string kComma =
      "Duration variable ITEST_INTEGRATION_TIME expected to have 2 numbers separated by comma, but got ";
  const std::string kNumber =
      "Duration value in variable ITEST_INTEGRATION_TIME is expected to be a number, but got ";
  const std::string kOrder = "Test execution warn time should be less or equal to the critical time";
  // The split is at the first comma: "5,10,15" gives "5" and then "10,15", which is refused as a
  // number. An empty value counts as set but lacks a comma, and "5," leaves an empty second
  // number, so the message ends after "got ". 18446744073709551616 is one more than 64 bits can
  // hold. "2000,500" parses fully and fails only on the order of its bounds.
  const std::pair<std::string, std::string> cases[] = {
      {"500", kComma + "500"},
      {"", kComma},
      {"a,1", kNumber + "a"},
      {" 5,10", kNumber + " 5"},
      {"5,10,15", kNumber + "10,15"},
      {"5,", kNumber},
      {",5", kNumber},
      {"-1,5", kNumber + "-1"},
      {"1,18446744073709551616", kNumber + "18446744073709551616"},
      {"2000,500", kOrder},
  };
  for (const auto& [value, message] : cases) {
    EXPECT_EQ(panic_message_of([&] {
                read_thresholds(kSetting, environment({{std::string(kSetting), value}}));
              }),
              message)
        << value;
  }
}

TEST(ReadTimeLimitOptions, EachSettingChangesOnlyItsKind) {
  // Just the unit setting is given, so the other two kinds must still show their built-in
  // defaults.
  const ReportThresholds limits = read_report_thresholds(true, environment({{"ITEST_UNIT_TIME", "1,2"}}));
  EXPECT_TRUE(limits.ensure);
  EXPECT_EQ(limits.unit.warn, milliseconds(1));
  EXPECT_EQ(limits.unit.critical, milliseconds(2));
  EXPECT_EQ(limits.integration.warn, milliseconds(500));
  EXPECT_EQ(limits.integration.critical, milliseconds(1000));
  EXPECT_EQ(limits.doctest.warn, milliseconds(500));
  EXPECT_EQ(limits.doctest.critical, milliseconds(1000));

  const ReportThresholds defaults = read_report_thresholds(false, environment({}));
  EXPECT_FALSE(defaults.ensure);
  EXPECT_EQ(defaults.unit.warn, milliseconds(50));
  EXPECT_EQ(defaults.unit.critical, milliseconds(100));
}

TEST(ReadTimeLimitOptions, ReportsTheFirstMalformedSettingInKindOrder) {
  EXPECT_EQ(
      panic_message_of([] {
        // Both values are malformed, in different ways. The expected message is about the unit
        // setting's "9", which shows that the unit setting is read before the doctest one,
        // although it is listed second here.
        read_report_thresholds(false, environment({{"ITEST_DOCTEST_TIME", "x,1"}, {"ITEST_UNIT_TIME", "9"}}));
      }),
      "Duration variable ITEST_UNIT_TIME expected to have 2 numbers separated by comma, but got 9");
}

TEST(TimeChecks, ApplyTheKindsPairAtOrAboveEachBound) {
  // The unit and doctest pairs are 1 ms, so choosing the wrong kind's pair would make the check
  // just below 500 ms come out true and fail the test.
  const ReportThresholds limits =
      read_report_thresholds(false, environment({{"ITEST_UNIT_TIME", "1,1"},
                                                 {"ITEST_INTEGRATION_TIME", "500,2000"},
                                                 {"ITEST_DOCTEST_TIME", "1,1"}}));
  TestDescriptor test;
  test.kind = TestKind::Integration;
  // One nanosecond under the bound does not reach it, while the exact bound does.
  EXPECT_FALSE(reaches_warn(limits, test, milliseconds(500) - nanoseconds(1)));
  EXPECT_TRUE(reaches_warn(limits, test, milliseconds(500)));
  EXPECT_FALSE(reaches_critical(limits, test, milliseconds(2000) - nanoseconds(1)));
  EXPECT_TRUE(reaches_critical(limits, test, milliseconds(2000)));

  // Tests of unknown kind keep 60 s and 120 s whatever the settings say.
  test.kind = TestKind::Unknown;
  EXPECT_FALSE(reaches_warn(limits, test, seconds(60) - nanoseconds(1)));
  EXPECT_TRUE(reaches_warn(limits, test, seconds(60)));
  EXPECT_FALSE(reaches_critical(limits, test, seconds(120) - nanoseconds(1)));
  EXPECT_TRUE(reaches_critical(limits, test, seconds(120)));
}

}  // namespace
}  // namespace runner
