/*
 * Exercises the history store against a real database file in a temporary folder. The first test
 * records three runs and checks which attempts recent_results picks, in what order and up to what
 * bound. The second writes two runs, closes the store and opens the file again, so that what it
 * compares has been through the file and back. Both skip when the first open is refused.
 */
#include "runner/history/history_store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/temp_dir.h"

namespace runner::history {
namespace {

using namespace std::chrono_literals;

// What recent_results gives of one test, as "outcome@run" newest first.
std::vector<std::string> results_of(const RecentResults& recent, std::string_view test) {
  std::vector<std::string> shown;
  const auto found = recent.tests.find(std::string(test));
  // A test outside the wanted names has no entry at all, while a wanted one that never ran has an
  // empty list; the marker keeps the two apart.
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
  // Recorded in array order, so t3 is the newest and becomes run 0, t2 run 1 and t1 run 2. Keeping
  // 10 leaves all three in place.
  for (const RunRecord& run : runs) ASSERT_EQ(store.record(run, 10), "");

  const std::string_view wanted[] = {"x", "y", "never ran"};
  std::string error;
  const RecentResults two = store.recent_results(wanted, 2, error);
  ASSERT_EQ(error, "");
  EXPECT_EQ(two.run_labels, (std::vector<std::optional<std::string>>{"a", std::nullopt, "a"}));
  // Run 1 is read from its last attempt back: the pass on attempt 2 is taken and the earlier
  // failure skipped. That makes two results, so the pass in run 2 is left out.
  EXPECT_EQ(results_of(two, "x"), (std::vector<std::string>{"timed_out@0", "passed@1"}));
  // An ignored result counts here, unlike in latest_results. Run 0 did not include y, so its list
  // begins at run 1.
  EXPECT_EQ(results_of(two, "y"), (std::vector<std::string>{"ignored@1", "failed@2"}));
  EXPECT_EQ(results_of(two, "never ran"), std::vector<std::string>{});
  EXPECT_EQ(results_of(two, "other"), std::vector<std::string>{"not wanted"});
  EXPECT_EQ(two.tests.at("x").front().duration, Duration(7ms));

  const RecentResults all = store.recent_results(wanted, 5, error);
  // The bound of 5 is not reached, so x shows one result for each of the three runs, still without
  // the failed first attempt.
  EXPECT_EQ(results_of(all, "x"), (std::vector<std::string>{"timed_out@0", "passed@1", "passed@2"}));
}

// A name with every kind of byte the attempt list must escape or keep as it is (but NUL, at which
// SQLite's JSON functions end a string).
const std::string kAwkward = "quote\" back\\slash tab\t line\n \x01 \x7f \xc3\xa9 \xff";

AttemptRecord attempt(std::string test, std::string_view outcome, long long ns, std::uint32_t number = 1) {
  return {std::move(test), number, outcome, Duration(ns), "why: \"that\"", std::nullopt};
}

// What a run writes, a later store reads: names of any bytes, the final attempt of a rerun test,
// a newer run over an older, and a benchmark's samples under its label.
TEST(HistoryStore, ReadsBackWhatWasRecorded) {
  auto folder = platform::create_temp_dir();
  ASSERT_TRUE(folder.ok());
  const std::string path = folder.value().path() + "/history.db";
  {
    auto opened = HistoryStore::open(path);
    if (auto* refusal = std::get_if<std::string>(&opened)) GTEST_SKIP() << *refusal;
    auto& store = *std::get<std::unique_ptr<HistoryStore>>(opened);
    RunRecord older{"2026-03-01T12:00:00Z",
                    Duration(1),
                    "old",
                    "",
                    std::nullopt,
                    {attempt("plain", kFailed, 5), attempt("only_old", kTimedOut, 6)}};
    ASSERT_EQ(store.record(older, 10), "");
    AttemptRecord bench = attempt("bench", kMeasured, 7);
    bench.bench = SampleSummary{2.5, 1.25, 1e300};
    bench.bench_samples = {1.25, 2.5, 1e300};
    RunRecord newer{"2026-03-01T12:01:00Z",
                    Duration(2),
                    "new",
                    "ITEST_X=1\n",
                    "v1",
                    {attempt(kAwkward, kFailed, 1), attempt(kAwkward, kPassed, 2, 2),
                     attempt("plain", kPassed, 3), attempt("ignored", kIgnored, 4), std::move(bench)}};
    // Index 3 is the ignored test, since the awkward name fills 0 and 1; it is recorded with no
    // duration.
    newer.attempts[3].duration.reset();
    ASSERT_EQ(store.record(newer, 10), "");
  }
  auto opened = HistoryStore::open(path);
  // The file opened once already, so a refusal now is a failure and not a reason to skip.
  ASSERT_TRUE(std::holds_alternative<std::unique_ptr<HistoryStore>>(opened)) << std::get<std::string>(opened);
  auto& store = *std::get<std::unique_ptr<HistoryStore>>(opened);
  const std::vector<std::string_view> wanted = {kAwkward, "plain", "only_old", "ignored", "missing"};
  std::string error;
  const auto latest = store.latest_results(wanted, error);
  ASSERT_EQ(error, "");
  // The awkward name, plain and only_old: the ignored test leaves no result and missing was not
  // recorded. With fewer than five found, reading goes on to the older run, where only_old is.
  ASSERT_EQ(latest.size(), 3u);
  EXPECT_FALSE(latest.at(kAwkward).failed);
  EXPECT_EQ(latest.at(kAwkward).duration, Duration(2));
  EXPECT_FALSE(latest.at("plain").failed);
  EXPECT_TRUE(latest.at("only_old").failed);
  // Without the runs labelled v1, the older run speaks.
  EXPECT_TRUE(store.latest_results(wanted, error, "v1").at("plain").failed);

  const std::vector<std::string_view> benchmarks = {"bench"};
  const auto samples = store.benchmark_samples(benchmarks, std::string("v1"), error);
  ASSERT_EQ(error, "");
  EXPECT_EQ(samples.at("bench"), (std::vector<double>{1.25, 2.5, 1e300}));
  // No label matches only unlabelled runs, and the older run, the one without a label, measured no
  // benchmark.
  EXPECT_TRUE(store.benchmark_samples(benchmarks, std::nullopt, error).empty());
}

}  // namespace
}  // namespace runner::history
