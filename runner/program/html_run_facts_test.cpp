/*
 * Checks which facts gather_html_run_facts draws from the environment alone, using a table of
 * settings and expected results. chosen_by gathers the facts under default run options and copies
 * the relevant ones into a Chosen, which is compared as a whole and printed on a mismatch.
 */
#include "runner/program/html_run_facts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "runner/test_support.h"

namespace runner {
namespace {

// The facts that the settings choosing and ordering the tests give.
struct Chosen {
  bool worker_pool = false;
  // Stays empty for the planned order, which the page does not name.
  std::string order{};
  bool only_failed = false;
  std::uint64_t repeat_rounds = 0;
  bool repeat_until_fail = false;
  std::optional<std::uint64_t> max_failures{};
  std::optional<std::string> history_path{};
  std::optional<std::string> run_label{};
  // Comparing every field makes a case fail on an unexpected extra fact too, not only on a missing
  // one.
  bool operator==(const Chosen&) const = default;
};

// GoogleTest prints mismatches through this operator. An absent failure limit prints as 0, and an
// absent path or label as `-`.
std::ostream& operator<<(std::ostream& out, const Chosen& c) {
  return out << "pool " << c.worker_pool << ", order `" << c.order << "`, only failed " << c.only_failed
             << ", repeat " << c.repeat_rounds << (c.repeat_until_fail ? " until fail" : "") << ", max fail "
             << c.max_failures.value_or(0) << ", history `" << c.history_path.value_or("-") << "`, label `"
             << c.run_label.value_or("-") << "`";
}

// The values are matched to Chosen's fields by position, so a field added there needs its value at
// the same place here.
Chosen chosen_by(const std::map<std::string, std::string>& settings) {
  const HtmlRunFacts facts = gather_html_run_facts(RunOptions{}, testing_support::environment_of(settings));
  return {facts.worker_pool,       std::string(facts.order), facts.only_failed,  facts.repeat_rounds,
          facts.repeat_until_fail, facts.max_failures,       facts.history_path, facts.run_label};
}

// Each setting as the run reads it; a default, malformed or (without the history) unusable value
// gives no fact, as the run refuses or ignores it.
TEST(HtmlRunFacts, NameTheSchedulingHistoryAndRepeatSettingsAsTheRunReadsThem) {
  const std::string db = "runs/history.db";
  // Fields left out of an expected value keep Chosen's defaults. A bad history setting costs the
  // path as well: with `fast-first` the reader throws before any history fact is stored, so even a
  // valid ITEST_HISTORY gives nothing. `03` is read as the number 3, and `until-fail` brings the
  // upper bound of 10'000 rounds with it.
  const struct {
    std::map<std::string, std::string> settings;
    Chosen expected;
  } cases[] = {
      {{}, {}},
      {{{"ITEST_WORKERS", "pool"}}, {.worker_pool = true}},
      {{{"ITEST_WORKERS", "thread"}}, {}},
      {{{"ITEST_WORKERS", "pools"}}, {}},
      {{{"ITEST_MAX_FAIL", "03"}}, {.max_failures = 3}},
      {{{"ITEST_MAX_FAIL", "0"}}, {}},
      // One bad scheduling setting refuses them all.
      {{{"ITEST_MAX_FAIL", "3"}, {"ITEST_WORKERS", "pools"}}, {}},
      {{{"ITEST_REPEAT", "5"}}, {.repeat_rounds = 5}},
      {{{"ITEST_REPEAT", "until-fail"}}, {.repeat_rounds = 10'000, .repeat_until_fail = true}},
      {{{"ITEST_REPEAT", "0"}}, {}},
      {{{"ITEST_HISTORY", db}}, {.history_path = db}},
      {{{"ITEST_HISTORY", db}, {"ITEST_RUN_LABEL", "v1"}}, {.history_path = db, .run_label = "v1"}},
      {{{"ITEST_RUN_LABEL", "v1"}}, {}},
      {{{"ITEST_HISTORY", db}, {"ITEST_ORDER", "failed-first"}},
       {.order = "failed-first", .history_path = db}},
      {{{"ITEST_HISTORY", db}, {"ITEST_ORDER", "slow-first"}}, {.order = "slow-first", .history_path = db}},
      {{{"ITEST_HISTORY", db}, {"ITEST_ORDER", "fast-first"}}, {}},
      {{{"ITEST_ORDER", "slow-first"}}, {}},
      {{{"ITEST_HISTORY", db}, {"ITEST_ONLY", "failed"}}, {.only_failed = true, .history_path = db}},
      {{{"ITEST_HISTORY", db}, {"ITEST_ONLY", "passed"}}, {}},
      {{{"ITEST_HISTORY", db}, {"ITEST_HISTORY_KEEP", "0"}}, {}},
  };
  for (const auto& [settings, expected] : cases) {
    // Names the settings of the failing case, since all cases share one assertion.
    std::string named;
    for (const auto& [name, value] : settings) named += name + "=" + value + " ";
    EXPECT_EQ(chosen_by(settings), expected) << named;
  }
}

}  // namespace
}  // namespace runner
