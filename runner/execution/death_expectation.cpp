/*
 * Compares the way a child process ended with what a death test announced, and turns the
 * difference into a failure message. The checks go from the strongest contradiction to the
 * weakest: the body ran to its end, the process ended in another way, the expected text is missing
 * from the output. The first that applies decides the outcome.
 */
#include "runner/execution/death_expectation.h"

#include <string>

#include "itest/value_text.h"

namespace runner {
namespace {

// std::abort ends a Windows program with status 3 instead of an exception code. A process ended
// from outside (a SIGKILL to a hanging child) did not crash.
bool crashed_or_aborted(const platform::RunResult& run) {
#ifdef _WIN32
  constexpr std::uint32_t kAbortStatus = 3;
  if (run.exited() && run.exit_code == kAbortStatus) return true;
#endif
  return run.faulted();
}

// Gives the opening shared by the failure messages, to which judge_death adds what happened
// instead.
std::string expected_ending(const DeathExpectation& expected) {
  if (expected.kind == DeathExpectation::Kind::Crash) return "expected the test process to crash";
  return "expected the test process to exit with status " + std::to_string(expected.exit_code);
}

}  // namespace

TestOutcome judge_death(const DeathExpectation& expected, const platform::RunResult& run, bool finished,
                        std::string_view output) {
  // This comes before the look at the exit status, because a child that completed the body may
  // still end with the very status that was expected.
  if (finished)
    return TestOutcome::failed_with_message(expected_ending(expected) + ", but the test ran to its end");
  const bool ended_as_expected =
      expected.kind == DeathExpectation::Kind::Crash
          ? crashed_or_aborted(run)
          : run.exited() && run.exit_code == static_cast<std::uint32_t>(expected.exit_code);
  if (!ended_as_expected) {
    return TestOutcome::failed_with_message(expected_ending(expected) + ", it ended by " +
                                            platform::describe_ending(run));
  }
  // An empty expected text asks for no check of the output; otherwise it may stand anywhere in it.
  if (!expected.output_text.empty() && output.find(expected.output_text) == std::string_view::npos) {
    return TestOutcome::failed_with_message(expected_ending(expected) + " printing " +
                                            itest::detail::quoted_text(expected.output_text, '"') +
                                            ", its output does not contain it");
  }
  return TestOutcome::ok();
}

}  // namespace runner
