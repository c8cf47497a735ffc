// Turns the command line and the runner's environment settings into the
// read-only RunOptions of one process.
#pragma once

#include <string>
#include <vector>

#include "platform/output_stream.h"
#include "runner/command_line/numeric_settings.h"
#include "runner/core/run_options.h"
#include "runner/core/settings.h"

namespace runner {

struct ParseOutcome {
  enum class Kind { HelpShown, Rejected, Accepted };
  Kind kind = Kind::Rejected;
  std::string message;  // Rejected only: a bad command line, or help that could not be written
  RunOptions options;   // Accepted only
};

// `args` is the whole command line, program name first. Writes the help text
// to `out` and the deprecation warning of --logfile to `err`, nothing else.
// A bad environment value (shuffle seed, time limits) is a fatal runner error
// and is raised as a panic.
ParseOutcome parse_run_options(const std::vector<std::string>& args, const Environment& env,
                               platform::OutputStream& out, platform::OutputStream& err);

}  // namespace runner
