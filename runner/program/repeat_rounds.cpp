/*
 * Reads how often a run is to be repeated, counts each test's results over the rounds, and turns
 * those counts into the closing text. A RoundTally must be kept across all rounds, since a test
 * shows as flaky only when its counts from several rounds are added up.
 */
#include "runner/program/repeat_rounds.h"

#include "runner/core/number_reading.h"
#include "runner/core/setting_message.h"

namespace runner {

std::optional<RepeatSetting> read_repeat_setting(const Environment& env) {
  const std::optional<std::string> value = env(setting::kRepeat);
  if (!value) return std::nullopt;
  if (*value == "until-fail") return RepeatSetting{kMaxRepeatRounds, true};
  const NumberReading reading = read_unsigned(*value, kMaxRepeatRounds);
  if (!reading.value || *reading.value == 0) {
    // This call must not return: it throws, and the code below relies on that when it dereferences
    // the reading.
    refuse_setting(
        bad_setting_message(setting::kRepeat, *value, "a number of rounds from 1 to 10000 or `until-fail`"));
  }
  return RepeatSetting{*reading.value, false};
}

IoError RoundTally::test_finished(const TestCompletion& completion, const RunSummary& /*before*/) {
  // An ignored test did not run, so it gets no entry and cannot pass for a round that succeeded.
  if (completion.outcome.kind == TestOutcome::Kind::Ignored) return {};
  Counts& counts = counts_[std::string(completion.descriptor.name)];
  ++counts.ran;
  if (completion.outcome.is_failure()) ++counts.failed;
  return {};
}

std::string repeat_summary(std::uint64_t rounds, std::uint64_t failed_rounds,
                           const std::map<std::string, RoundTally::Counts>& counts) {
  std::string text = "\nrepeated: " + std::to_string(rounds) + (rounds == 1 ? " round, " : " rounds, ") +
                     std::to_string(failed_rounds) + " failed\n";
  for (const auto& [name, count] : counts) {
    // Tests that never failed or always failed are steady and left out: 0 of 5 and 5 of 5 give no
    // line, 2 of 5 does.
    if (count.failed == 0 || count.failed == count.ran) continue;
    text += "flaky across rounds: " + name + " failed in " + std::to_string(count.failed) + " of " +
            std::to_string(count.ran) + " rounds\n";
  }
  return text;
}

}  // namespace runner
