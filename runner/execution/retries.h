// Reruns of a failed test: the first passing attempt stands (the test is
// flaky), or the last failure when every attempt failed.
#pragma once

#include <cstdint>
#include <functional>

#include "runner/core/test_completion.h"

namespace runner {

// Runs `attempt` (given its number, from 1) until it does not fail or
// `retries` reruns are spent. A completion after reruns carries their history.
TestCompletion run_with_retries(std::uint32_t retries,
                                const std::function<TestCompletion(std::uint32_t)>& attempt);

}  // namespace runner
