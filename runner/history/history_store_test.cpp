#include "runner/history/history_store.h"

#include <gtest/gtest.h>

#include "platform/temp_dir.h"

namespace runner::history {
namespace {

using namespace std::chrono_literals;

// What recent_results gives of one test, as "outcome@run" newest first.
std::vector<std::string> results_of(const RecentResults& recent, std::string_view test) {
  std::vector<std::string> shown;
  const auto found = recent.tests.find(std::string(test));
  if (found == recent.tests.end()) return {"not wanted"};
  for (const PastResult& result : found->second) {
    shown.push_back(std::string(result.outcome) + "@" + std::to_string(result.run));
  }
  return shown;
}

// Three runs, newest last: labelled a, without a label (x passes on its rerun), labelled a.
TEST(HistoryStore, RecentResultsAreEachTestsFinalAttemptsNewestFirstUpToTheBound) {
  auto folder = platform::create_temp_dir();
  ASSERT_TRUE(folder.ok());
  auto opened = HistoryStore::open(folder.value().path() + "/history.db");
  if (auto* refusal = std::get_if<std::string>(&opened)) GTEST_SKIP() << *refusal;
  HistoryStore& store = *std::get<std::unique_ptr<HistoryStore>>(opened);
  const auto attempt = [](std::string test, std::string_view outcome, std::uint32_t number = 1) {
    AttemptRecord record;
    record.test = std::move(test);
    record.attempt = number;
    record.outcome = outcome;
    record.duration = Duration(7ms);
    return record;
  };
  const RunRecord runs[] = {
      {"t1", 1s, "", "", "a", {attempt("x", kPassed), attempt("y", kFailed)}},
      {"t2",
       1s,
       "",
       "",
       std::nullopt,
       {attempt("x", kFailed), attempt("y", kIgnored), attempt("x", kPassed, 2)}},
      {"t3", 1s, "", "", "a", {attempt("x", kTimedOut), attempt("other", kPassed)}},
  };
  for (const RunRecord& run : runs) ASSERT_EQ(store.record(run, 10), "");

  const std::string_view wanted[] = {"x", "y", "never ran"};
  std::string error;
  const RecentResults two = store.recent_results(wanted, 2, error);
  ASSERT_EQ(error, "");
  EXPECT_EQ(two.run_labels, (std::vector<std::optional<std::string>>{"a", std::nullopt, "a"}));
  EXPECT_EQ(results_of(two, "x"), (std::vector<std::string>{"timed_out@0", "passed@1"}));
  EXPECT_EQ(results_of(two, "y"), (std::vector<std::string>{"ignored@1", "failed@2"}));
  EXPECT_EQ(results_of(two, "never ran"), std::vector<std::string>{});
  EXPECT_EQ(results_of(two, "other"), std::vector<std::string>{"not wanted"});
  EXPECT_EQ(two.tests.at("x").front().duration, Duration(7ms));

  const RecentResults all = store.recent_results(wanted, 5, error);
  EXPECT_EQ(results_of(all, "x"), (std::vector<std::string>{"timed_out@0", "passed@1", "passed@2"}));
}

}  // namespace
}  // namespace runner::history
