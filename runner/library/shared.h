// The resources that tests share (itest::shared), released when the run ends.
#pragma once

namespace runner {

// Releases every shared resource made so far, the last made first. Call when
// no test runs any more.
void release_shared_resources();

}  // namespace runner
