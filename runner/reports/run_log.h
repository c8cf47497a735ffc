// The log file (--logfile) of a run: one line per result, written before the
// report shows the result.
#pragma once

#include <memory>

#include "runner/core/run_observer.h"
#include "runner/reports/log_file.h"
#include "runner/reports/log_lines.h"

namespace runner {

class RunLog final : public RunObserver {
 public:
  explicit RunLog(std::unique_ptr<LogFile> file) : file_(std::move(file)) {}

  IoError test_finished(const TestCompletion& completion, const RunSummary&) override {
    return file_->write_line(run_log_line(completion.descriptor, completion.outcome, completion.exec_time));
  }

 private:
  std::unique_ptr<LogFile> file_;
};

}  // namespace runner
