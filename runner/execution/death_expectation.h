// Judging a death test by how its child process ended.
#pragma once

#include <string_view>

#include "platform/process.h"
#include "runner/core/descriptor.h"
#include "runner/core/events.h"

namespace runner {

// The outcome of a death test whose child ended as `run` says, having
// printed `output`; `finished` when the child ran the body to its end (and
// left its record) instead of dying.
TestOutcome judge_death(const DeathExpectation& expected, const platform::RunResult& run, bool finished,
                        std::string_view output);

}  // namespace runner
