// Process-wide signal dispositions.
#pragma once

namespace platform {

// A write into a closed pipe must fail with an error, not kill the process:
// the runner writes into children's pipes and into a standard output that a
// reader may close early.
void ignore_broken_pipe_signal();

}  // namespace platform
