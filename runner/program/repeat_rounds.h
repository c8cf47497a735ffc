// Repeated rounds of one run, for hunting tests that fail only now and then: the setting, and
// the tally that names the tests that failed in some rounds and passed in others.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "runner/core/run_observer.h"
#include "runner/core/settings.h"

namespace runner {

// The most rounds of a repeated run, also of one repeated until a round fails: a bound that a
// mistaken setting reaches in finite time, far beyond what a flake hunt needs.
inline constexpr std::uint64_t kMaxRepeatRounds = 10'000;

struct RepeatSetting {
  std::uint64_t rounds = 1;
  bool until_fail = false;
};

// The repeat setting; nothing when unset. A bad value is refused (refuse_setting).
std::optional<RepeatSetting> read_repeat_setting(const Environment& env);

// How often each test ran and failed over the rounds.
class RoundTally final : public RunObserver {
 public:
  IoError test_finished(const TestCompletion& completion, const RunSummary& before) override;

  struct Counts {
    std::uint64_t ran = 0;
    std::uint64_t failed = 0;
  };
  const std::map<std::string, Counts>& counts() const { return counts_; }

 private:
  std::map<std::string, Counts> counts_;
};

// The closing lines of a repeated run: the rounds run and failed, then one line for each test
// that failed in some of the rounds it ran in and passed in the others.
std::string repeat_summary(std::uint64_t rounds, std::uint64_t failed_rounds,
                           const std::map<std::string, RoundTally::Counts>& counts);

}  // namespace runner
