// The settings that name a file or folder for the whole run, resolved once when it starts.
#pragma once

#include <string>

#include "runner/core/settings.h"

namespace runner {

// Rewrites each relative path among the test engine's TEST_TMPDIR, TEST_SHARD_STATUS_FILE and
// TEST_PREMATURE_EXIT_FILE into one from the root, so that a test that changes directory cannot
// send the run's temporary folders and files elsewhere, and the children of the run inherit the
// same paths. A TEST_TMPDIR that is not a folder, or one where no temporary folder can be made
// (read-only), gives the text of an error line naming it; so does such a system temporary folder
// (TMPDIR; TMP on Windows) in a run with process isolation, which makes its folder there;
// otherwise "". Call it before any other thread starts.
std::string resolve_path_settings(const Environment& env);

}  // namespace runner
