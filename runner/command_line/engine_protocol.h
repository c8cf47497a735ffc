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
// clear these variables in its environment (or make no EngineProtocolFiles there).
#pragma once

#include <cstdint>
#include <string>

#include "runner/core/run_options.h"
#include "runner/core/settings.h"

namespace runner {

// The engine's files for the lifetime of the program's run: made, it touches the shard status
// file and creates the premature-exit file; destroyed (the program ends as it meant to), it
// removes the premature-exit file, in the process that made it only: a process that a test forks
// may run the same ways out, but the file tells the engine about its parent's run. A way out
// that destroys nothing (a test calling exit, a crash) leaves the file behind, as the engine
// expects of a premature exit.
class EngineProtocolFiles {
 public:
  explicit EngineProtocolFiles(const Environment& env);
  ~EngineProtocolFiles();
  EngineProtocolFiles(const EngineProtocolFiles&) = delete;
  EngineProtocolFiles& operator=(const EngineProtocolFiles&) = delete;

  // The text of an `error:` line when a file cannot be written, else "".
  const std::string& error() const { return error_; }

 private:
  std::string premature_exit_file_;  // absolute; "" when the engine names none
  std::string error_;
  std::uint64_t maker_;
};

// Applies the engine's test filter and the shard settings to parsed options.
// Returns the text of an `error:` line for inconsistent shard settings, else "".
std::string apply_engine_settings(const Environment& env, RunOptions& options);

}  // namespace runner
