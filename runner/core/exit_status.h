// The exit status of a run that did not pass: failed tests, bad input, or a
// fatal runner error.
#pragma once

namespace runner {

inline constexpr int kFailureExitStatus = 101;

}  // namespace runner
