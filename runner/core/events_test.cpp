/*
 * Checks how results are counted and filed. One summary is fed outcomes of several kinds and then
 * inspected counter by counter and list by list; a second one covers a failure note without any
 * output before it. Timed-out tests and `keep_successes` set to false are not exercised here.
 */
#include "runner/core/events.h"

#include <gtest/gtest.h>

#include "runner/test_support.h"

namespace runner {
namespace {

using testing_support::test_named;

// Works for captured and ignored tests alike, since both carry a `descriptor`.
template <class Listed>
std::vector<std::string> names(const std::vector<Listed>& list) {
  std::vector<std::string> result;
  for (const auto& entry : list) result.emplace_back(entry.descriptor.name);
  return result;
}

// The two passes are recorded as b_ok, then a_ok, so the list check also proves that recording
// order is kept and nothing is sorted by name.
TEST(RunSummaryRecord, CountsEachOutcomeAndFilesItUnderItsList) {
  RunSummary summary;
  summary.record(test_named("b_ok"), TestOutcome::ok(), "out b");
  summary.record(test_named("a_ok"), TestOutcome::ok(), "");
  summary.record(test_named("failed"), TestOutcome::failed(), "boom\n");
  summary.record(test_named("noted"), TestOutcome::failed_with_message("expected a panic"), "printed\n");
  // The output given here must vanish: an ignored test keeps only the outcome's message, which is
  // empty in this case.
  summary.record(test_named("ignored"), TestOutcome::ignored(), "should not be kept");
  summary.record(test_named("slow"), TestOutcome::over_critical_time(), "slow out");
  summary.record(test_named("bench"), TestOutcome::measured({}), "bench out");

  EXPECT_EQ(summary.passed, 2u);
  // Three failures: failed, noted and slow, although slow is filed under `time_failures`.
  EXPECT_EQ(summary.failed, 3u);
  EXPECT_EQ(summary.ignored, 1u);
  EXPECT_EQ(summary.measured, 1u);
  EXPECT_EQ(summary.total, 0u);  // announced by the run, not counted here
  EXPECT_EQ(summary.filtered_out, 0u);

  EXPECT_EQ(names(summary.successes), (std::vector<std::string>{"b_ok", "a_ok"}));
  EXPECT_EQ(summary.successes[0].output, "out b");
  EXPECT_EQ(names(summary.failures), (std::vector<std::string>{"failed", "noted"}));
  EXPECT_EQ(summary.failures[0].output, "boom\n");
  // The note follows the captured output directly, with no line break after it.
  EXPECT_EQ(summary.failures[1].output, "printed\nnote: expected a panic");
  EXPECT_EQ(names(summary.ignores), (std::vector<std::string>{"ignored"}));
  EXPECT_EQ(summary.ignores[0].reason, "");
  EXPECT_EQ(names(summary.time_failures), (std::vector<std::string>{"slow"}));
  EXPECT_EQ(summary.time_failures[0].output, "slow out");
}

TEST(RunSummaryRecord, NoteStandsAloneWithoutCapturedOutput) {
  RunSummary summary;
  summary.record(test_named("t"), TestOutcome::failed_with_message("m"), "");
  EXPECT_EQ(summary.failures.at(0).output, "note: m");
}

}  // namespace
}  // namespace runner
