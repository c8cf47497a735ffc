// What the report formats written only for a run share: a listing writes
// nothing to them, and neither does a test that runs long.
#pragma once

#include <string_view>

#include "runner/core/events.h"

namespace runner {

class RunOnlyFormatter : public ReportFormatter {
 public:
  IoError listing_started() final { return {}; }
  IoError test_listed(const TestDescriptor&, std::string_view) final { return {}; }
  IoError listing_finished(const ListingSummary&) final { return {}; }
  IoError test_still_running(const TestDescriptor&) final { return {}; }
};

}  // namespace runner
