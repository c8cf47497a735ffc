/*
 * Repeats a failing attempt and moves each replaced failure into a shared history, which
 * judge_after_reruns receives with the last outcome.
 */
#include "runner/execution/retries.h"

#include <memory>

#include "runner/execution/outcome.h"

namespace runner {

TestCompletion run_with_retries(std::uint32_t retries,
                                const std::function<TestCompletion(std::uint32_t)>& attempt) {
  TestCompletion completion = attempt(1);
  if (retries == 0 || !completion.outcome.is_failure()) return completion;
  auto history = std::make_shared<RerunHistory>();
  // With retries at 2, attempts goes 1, 2, 3: two reruns, three calls in all.
  while (completion.outcome.is_failure() && history->attempts <= retries) {
    history->earlier_failures.push_back(
        {completion.outcome.kind, std::move(completion.outcome.message), std::move(completion.output)});
    completion = attempt(++history->attempts);
  }
  completion.outcome = judge_after_reruns(std::move(completion.outcome), std::move(history));
  return completion;
}

}  // namespace runner
