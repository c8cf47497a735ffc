/*
 * Checks how environment settings become SchedulingSettings and how a test's group and slots are
 * judged. The tests of the reader build an environment from name and value pairs, pass it to
 * read_scheduling_settings and look at which alternative the returned variant holds: the settings,
 * or a string with the message for the user. scheduling_attribute_error answers with a plain
 * string instead, empty when the pair is accepted.
 */
#include "runner/execution/scheduling_settings.h"
#include "runner/test_support.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace runner {
namespace {

constexpr auto with = testing_support::environment_of;

TEST(SchedulingSettings, ReadsGroupCapsAndTheFailureCap) {
  const auto read = read_scheduling_settings(
      with({{"ITEST_GROUP_LIMITS", "database=1,network=2,db-2=40"}, {"ITEST_MAX_FAIL", "3"}}));
  // The text after << is evaluated only when the assertion fails, so std::get does not throw while
  // the variant holds settings.
  ASSERT_TRUE(std::holds_alternative<SchedulingSettings>(read)) << std::get<std::string>(read);
  const auto& settings = std::get<SchedulingSettings>(read);
  EXPECT_EQ(settings.group_limits, (GroupLimits{{"database", 1}, {"network", 2}, {"db-2", 40}}));
  EXPECT_EQ(settings.max_failures, 3u);

  // With nothing set the run has no caps, no failure limit and a thread for each test.
  const auto unset = std::get<SchedulingSettings>(read_scheduling_settings(with({})));
  EXPECT_TRUE(unset.group_limits.empty());
  EXPECT_FALSE(unset.max_failures);
  EXPECT_EQ(unset.workers, WorkerMode::ThreadPerTest);
}

TEST(SchedulingSettings, WorkersAreAThreadPerTestUnlessThePoolIsAskedFor) {
  const auto workers = [](const std::string& value) {
    return std::get<SchedulingSettings>(read_scheduling_settings(with({{"ITEST_WORKERS", value}}))).workers;
  };
  EXPECT_EQ(workers("thread"), WorkerMode::ThreadPerTest);
  EXPECT_EQ(workers("pool"), WorkerMode::Pool);
}

TEST(SchedulingSettings, ABadValueIsRefusedWithWhatItShouldBe) {
  // `wanted` is the start of the text after "it should be". The count 4294967296 is 2^32, one more
  // than the std::uint32_t in GroupLimits can hold, so it must be refused and not wrap to 0.
  const struct {
    std::string name;
    std::string value;
    std::string wanted;
  } cases[] = {
      {"ITEST_GROUP_LIMITS", "", "a list of GROUP=COUNT separated by commas"},
      {"ITEST_GROUP_LIMITS", "database", "a list of GROUP=COUNT separated by commas"},
      {"ITEST_GROUP_LIMITS", "=1", "a list of GROUP=COUNT separated by commas"},
      {"ITEST_GROUP_LIMITS", "database=1,", "a list of GROUP=COUNT separated by commas"},
      {"ITEST_GROUP_LIMITS", "database=1=2", "a whole number of tests for each group"},
      {"ITEST_GROUP_LIMITS", "database= 1", "a whole number of tests for each group"},
      {"ITEST_GROUP_LIMITS", "database=4294967296", "a whole number of tests for each group"},
      {"ITEST_GROUP_LIMITS", "network=2,database=0",
       "at least 1 test at a time for each group: `database=0`"},
      {"ITEST_GROUP_LIMITS", "database=1,database=2", "each group named once: `database` is named twice"},
      {"ITEST_MAX_FAIL", "0", "a whole number of failures of at least 1"},
      {"ITEST_MAX_FAIL", "-1", "a whole number of failures of at least 1"},
      {"ITEST_MAX_FAIL", "", "a whole number of failures of at least 1"},
      {"ITEST_WORKERS", "", "`thread` or `pool`"},
      {"ITEST_WORKERS", "Pool", "`thread` or `pool`"},
      {"ITEST_WORKERS", "pool ", "`thread` or `pool`"},
      {"ITEST_WORKERS", "threads", "`thread` or `pool`"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + "=" + c.value);
    const auto read = read_scheduling_settings(with({{c.name, c.value}}));
    // A failed ASSERT_TRUE leaves the whole test, so the cases after a wrongly accepted value are
    // not tried.
    ASSERT_TRUE(std::holds_alternative<std::string>(read));
    const std::string& message = std::get<std::string>(read);
    EXPECT_TRUE(message.starts_with("the setting " + c.name + " has the value `" + c.value +
                                    "`; it should be " + c.wanted))
        << message;
  }
}

TEST(SchedulingSettings, AGroupOrSlotsTheRunCannotUseAreRefused) {
  EXPECT_EQ(scheduling_attribute_error("", 1), "");
  // The check does not know the run's threads; Occupancy clips a large count to them later.
  EXPECT_EQ(scheduling_attribute_error("database", 64), "");
  EXPECT_EQ(scheduling_attribute_error("database", 0), "slots(0); it should be at least 1 thread");
  // Both characters separate parts of ITEST_GROUP_LIMITS, so a group with such a name could not be
  // given a cap there.
  EXPECT_EQ(scheduling_attribute_error("a,b", 1), "group(\"a,b\"); it should be a name without `,` or `=`");
  EXPECT_EQ(scheduling_attribute_error("a=b", 1), "group(\"a=b\"); it should be a name without `,` or `=`");
}

}  // namespace
}  // namespace runner
