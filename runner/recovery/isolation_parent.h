// The parent side of process isolation: each attempt of a test runs in a
// child process of this same program, so a crash or a hang costs that test only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/os_error.h"
#include "platform/process.h"
#include "platform/temp_dir.h"
#include "runner/core/attempt_runner.h"
#include "runner/core/run_options.h"
#include "runner/recovery/recovery_settings.h"

namespace runner {

class IsolatedChildren final : public AttemptRunner {
 public:
  // Reads the program's own path and command line and makes the folder the
  // children leave their records in.
  static platform::Result<std::shared_ptr<const IsolatedChildren>> create(const RunOptions& options,
                                                                          std::optional<TestTimeout> timeout);

  // Runs one attempt of the test in a fresh child and waits for it. Safe to
  // call from several worker threads at once.
  ChildAttempt run(std::size_t index, std::uint32_t attempt, const TestDescriptor& test) const override;

  IsolatedChildren(std::string program, std::vector<std::string> args, platform::TempDir records,
                   const RunOptions& options, std::optional<TestTimeout> timeout)
      : program_(std::move(program)),
        args_(std::move(args)),
        records_(std::move(records)),
        token_(new_token()),
        forward_output_(options.no_capture),
        measure_time_(options.report_thresholds.has_value()),
        timeout_(std::move(timeout)) {}

 private:
  static std::string new_token();
  // A copy of the program forked by the isolation server when one runs, else the program
  // started with the request in its settings and the token on its input.
  platform::Result<platform::RunResult> start_child(platform::Command& command, std::string_view test_name,
                                                    const std::string& record_path) const;

  std::string program_;
  std::vector<std::string> args_;
  platform::TempDir records_;
  // Handed to each child in its settings and through its standard input.
  std::string token_;
  // Without capture the child's output goes on to standard output.
  bool forward_output_;
  bool measure_time_;
  std::optional<TestTimeout> timeout_;
};

}  // namespace runner
