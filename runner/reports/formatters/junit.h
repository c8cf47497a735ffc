// The JUnit report: one XML document on one line, written when the run ends.
#pragma once

#include <vector>

#include "platform/output_stream.h"
#include "runner/core/events.h"
#include "runner/reports/formatters/run_only_formatter.h"

namespace runner {

class JunitFormatter final : public RunOnlyFormatter {
 public:
  JunitFormatter(platform::OutputStream& out, bool show_output) : out_(out), show_output_(show_output) {}

  // Writes the XML declaration, without a line break.
  IoError run_started(std::uint64_t test_count, std::optional<std::uint64_t> shuffle_seed) override;
  IoError test_started(const TestDescriptor&) override { return {}; }
  // Keeps the result for the document; writes nothing.
  IoError test_finished(const TestDescriptor& test, const TestOutcome& outcome,
                        std::optional<Duration> exec_time, std::string_view captured,
                        const RunSummary& before) override;
  // Writes the rest of the document piece by piece and empties the results.
  IoError run_finished(const RunSummary& summary) override;

 private:
  struct StoredResult {
    TestDescriptor test;
    TestOutcome outcome;
    Duration duration;  // zero when the result carried none
    std::string captured;
  };

  IoError write_test_case(const StoredResult& result);
  // A test that passed after failed attempts: those failures, then its own output.
  IoError write_flaky_test_case(const StoredResult& result, const std::string& start);

  platform::OutputStream& out_;
  bool show_output_;
  std::vector<StoredResult> results_;
};

}  // namespace runner
