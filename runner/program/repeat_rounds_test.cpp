/*
 * Checks how the repeat setting is parsed and how the closing summary is worded, the latter from
 * hand-made counts without running any rounds.
 */
#include "runner/program/repeat_rounds.h"
#include "runner/test_support.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "runner/core/setting_message.h"

namespace runner {
namespace {

// No value leaves the variable unset, which is accepted; an empty string sets it to nothing, which
// is refused.
Environment with_repeat(std::optional<std::string> value) {
  if (!value) return {};
  return testing_support::environment_of({{std::string(setting::kRepeat), *value}});
}

TEST(RepeatSetting, ReadsRoundsAndUntilFailAndRefusesTheRest) {
  EXPECT_FALSE(read_repeat_setting(with_repeat(std::nullopt)));
  const auto five = read_repeat_setting(with_repeat("5"));
  ASSERT_TRUE(five);
  EXPECT_EQ(five->rounds, 5u);
  EXPECT_FALSE(five->until_fail);
  const auto until_fail = read_repeat_setting(with_repeat("until-fail"));
  ASSERT_TRUE(until_fail);
  EXPECT_TRUE(until_fail->until_fail);
  EXPECT_EQ(until_fail->rounds, kMaxRepeatRounds);
  // 10001 is one above kMaxRepeatRounds; the others show that trailing letters, a leading space
  // and a near-miss spelling are not tolerated.
  for (const char* bad : {"0", "", "-1", "10001", "2x", "until_fail", " 3"}) {
    EXPECT_THROW(read_repeat_setting(with_repeat(bad)), SettingRefused) << bad;
  }
}

TEST(RepeatSummary, NamesOnlyTestsThatBothFailedAndPassed) {
  // Each pair is rounds run, then rounds failed. `rarely` ran in only 4 of the 5 rounds, and its
  // line must count against 4.
  const std::map<std::string, RoundTally::Counts> counts = {
      {"always_fails", {5, 5}}, {"flaky", {5, 2}}, {"passes", {5, 0}}, {"rarely", {4, 1}}};
  EXPECT_EQ(repeat_summary(5, 5, counts),
            "\nrepeated: 5 rounds, 5 failed\n"
            "flaky across rounds: flaky failed in 2 of 5 rounds\n"
            "flaky across rounds: rarely failed in 1 of 4 rounds\n");
  EXPECT_EQ(repeat_summary(1, 0, {{"passes", {1, 0}}}), "\nrepeated: 1 round, 0 failed\n");
}

}  // namespace
}  // namespace runner
