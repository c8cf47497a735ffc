// The part of a test engine's protocol (Bazel's test environment) that the
// runner speaks, besides the report file (XML_OUTPUT_FILE, see report_files.h):
//
// - TEST_SHARD_STATUS_FILE is touched first thing, so that the engine knows
//   that the program shards; TEST_TOTAL_SHARDS/TEST_SHARD_INDEX choose the
//   shard (see shard_setting.h).
// - TEST_PREMATURE_EXIT_FILE is created at start and removed when the program
//   ends as it meant to (passed, failed or stopped by an error line), so that
//   an exit from inside a test (abort, exit(0)) counts as a failure.
// - TESTBRIDGE_TEST_ONLY (the engine's test filter) is a name filter when the
//   command line gives none.
//
// A process that re-runs the program for one test must not speak it again:
// clear these variables in its environment (or skip both calls there).
#pragma once

#include <string>

#include "runner/core/run_options.h"
#include "runner/core/settings.h"

namespace runner {

// Touches the shard status file and creates the premature-exit file. Returns
// the text of an `error:` line when either cannot be written, else "".
std::string begin_engine_protocol(const Environment& env);

// Removes the premature-exit file, in the process that began the protocol only.
void end_engine_protocol(const Environment& env);

// Applies the engine's test filter and the shard settings to parsed options.
// Returns the text of an `error:` line for inconsistent shard settings, else "".
std::string apply_engine_settings(const Environment& env, RunOptions& options);

}  // namespace runner
