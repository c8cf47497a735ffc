// The JUnit document of the report files (ITEST_JUNIT_FILE, XML_OUTPUT_FILE),
// in the form CI tools read best: a real duration for every test, the
// failure's first line as its message and the whole panic report as its
// text, skipped tests with their reason, a class name from the test's module
// path, the suite named after the program, and when and where the run
// happened. Still one line, written when the run ends. The junit format on
// standard output keeps its own fixed form (junit.h).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/output_stream.h"
#include "runner/core/events.h"
#include "runner/reports/formatters/run_only_formatter.h"

namespace runner {

// Where the document takes the date and the place from; tests pass fixed ones.
struct JunitFileSources {
  std::function<std::string()> local_timestamp;  // "YYYY-MM-DDTHH:MM:SS", read when the run starts
  std::function<std::string()> host_name;
};

// The system's clock and host name.
JunitFileSources system_junit_file_sources();

class JunitFileFormatter final : public RunOnlyFormatter {
 public:
  // `suite_name` names the testsuite, so that the files of several programs
  // stay apart when a dashboard merges them.
  JunitFileFormatter(platform::OutputStream& out, bool show_output, std::string suite_name,
                     JunitFileSources sources)
      : out_(out),
        show_output_(show_output),
        suite_name_(std::move(suite_name)),
        sources_(std::move(sources)) {}

  // Writes the XML declaration; notes when and where the run started.
  IoError run_started(std::uint64_t test_count, std::optional<std::uint64_t> shuffle_seed) override;
  IoError test_started(const TestDescriptor&) override { return {}; }
  // Keeps the result with its duration: the one the run measured for the report, else the
  // run's timing of the test; none for a test that never ran.
  IoError test_finished(const TestDescriptor& test, const TestOutcome& outcome,
                        std::optional<Duration> exec_time, std::string_view captured,
                        const RunSummary& before) override;
  IoError run_finished(const RunSummary& summary) override;

 private:
  struct StoredResult {
    TestDescriptor test;
    TestOutcome outcome;
    Duration duration;
    std::string captured;
  };

  std::string test_case(const StoredResult& result) const;
  Duration suite_duration(const RunSummary& summary) const;

  platform::OutputStream& out_;
  bool show_output_;
  std::string suite_name_;
  JunitFileSources sources_;
  std::string timestamp_;
  std::string host_name_;
  std::vector<StoredResult> results_;
};

}  // namespace runner
