// The JSON event stream: one JSON object per line for each report operation,
// meant for tools rather than people.
#pragma once

#include "platform/output_stream.h"
#include "runner/core/events.h"

namespace runner {

// Stateless: every operation builds its whole line in memory and hands it to
// the stream in one write, so lines never interleave with each other.
class JsonFormatter final : public ReportFormatter {
 public:
  JsonFormatter(platform::OutputStream& out, bool show_output) : out_(out), show_output_(show_output) {}

  IoError listing_started() override;
  IoError test_listed(const TestDescriptor& test, std::string_view kind) override;
  IoError listing_finished(const ListingSummary& summary) override;

  IoError run_started(std::uint64_t test_count, std::optional<std::uint64_t> shuffle_seed) override;
  IoError test_started(const TestDescriptor& test) override;
  IoError test_still_running(const TestDescriptor& test) override;
  IoError test_finished(const TestDescriptor& test, const TestOutcome& outcome,
                        std::optional<Duration> exec_time, std::string_view captured,
                        const RunSummary& before) override;
  IoError run_finished(const RunSummary& summary) override;

 private:
  platform::OutputStream& out_;
  bool show_output_;
};

}  // namespace runner
