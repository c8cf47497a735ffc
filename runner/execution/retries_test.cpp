/*
 * Checks run_with_retries against scripted attempts that fail until a chosen number, looking at
 * how often the attempt was called, which outcome and output were kept, and what the rerun history
 * holds.
 */
#include "runner/execution/retries.h"

#include <gtest/gtest.h>

namespace runner {
namespace {

// Attempts fail until `passing_attempt` (0: never), each printing its number.
std::function<TestCompletion(std::uint32_t)> attempts_passing_at(std::uint32_t passing_attempt,
                                                                 std::uint32_t& calls) {
  // The counter is captured by reference, so the caller's variable must outlive the returned
  // function.
  return [passing_attempt, &calls](std::uint32_t attempt) {
    ++calls;
    // Having just been incremented, calls equals the attempt number only if numbering starts at 1
    // without gaps.
    EXPECT_EQ(attempt, calls);
    TestOutcome outcome = attempt == passing_attempt
                              ? TestOutcome::ok()
                              : TestOutcome::failed_with_message("try " + std::to_string(attempt));
    return TestCompletion{0, {}, std::move(outcome), std::nullopt, std::to_string(attempt) + "\n"};
  };
}

TEST(Retries, AFirstPassOrNoRerunsLeaveNoHistory) {
  // The first pair fails with no rerun allowed; the second passes at once with three reruns
  // unused.
  for (const auto& [retries, passing] :
       std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0, 0}, {3, 1}}) {
    std::uint32_t calls = 0;
    const TestCompletion completion = run_with_retries(retries, attempts_passing_at(passing, calls));
    EXPECT_EQ(calls, 1u);
    EXPECT_EQ(completion.outcome.reruns, nullptr);
  }
}

TEST(Retries, APassOnARerunIsKeptWithTheEarlierFailures) {
  std::uint32_t calls = 0;
  const TestCompletion completion = run_with_retries(5, attempts_passing_at(3, calls));
  EXPECT_EQ(calls, 3u);
  EXPECT_EQ(completion.outcome.kind, TestOutcome::Kind::Flaky);
  EXPECT_EQ(completion.output, "3\n");
  ASSERT_NE(completion.outcome.reruns, nullptr);
  EXPECT_EQ(completion.outcome.reruns->attempts, 3u);
  // Tries 1 and 2 were replaced, so they are in the history; the passing third is not.
  ASSERT_EQ(completion.outcome.reruns->earlier_failures.size(), 2u);
  EXPECT_EQ(completion.outcome.reruns->earlier_failures[1].message, "try 2");
  EXPECT_EQ(completion.outcome.reruns->earlier_failures[1].output, "2\n");
}

TEST(Retries, AFailureOnEveryAttemptReportsTheLastOne) {
  std::uint32_t calls = 0;
  const TestCompletion completion = run_with_retries(2, attempts_passing_at(0, calls));
  // Two reruns come on top of the first attempt.
  EXPECT_EQ(calls, 3u);
  EXPECT_EQ(completion.outcome.message, "try 3");
  EXPECT_EQ(completion.output, "3\n");
  ASSERT_NE(completion.outcome.reruns, nullptr);
  EXPECT_EQ(completion.outcome.reruns->attempts, 3u);
}

}  // namespace
}  // namespace runner
