// The settings that shape which tests run together, on which threads, and when a run stops
// starting tests: caps on groups of tests that must not run too many at once, a number of
// failures to stop at, and whether tests run on a new thread each or on a pool of workers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "runner/core/settings.h"
#include "runner/execution/test_scheduler.h"

namespace runner {

// Where the tests of a run in this process run: on a new worker thread each (the default), or on
// long-lived workers, one per test thread of the run, that take the tests one after another.
enum class WorkerMode : std::uint8_t { ThreadPerTest, Pool };

struct SchedulingSettings {
  GroupLimits group_limits;
  // The run starts no test after this many failures; none: it goes on.
  std::optional<std::uint64_t> max_failures;
  WorkerMode workers = WorkerMode::ThreadPerTest;
};

// Reads the three settings; a bad value gives the text of its error line.
std::variant<SchedulingSettings, std::string> read_scheduling_settings(const Environment& env);

// A test's group and slots: "" when they can be used, else the text that says which cannot
// ("slots(0); it should be ...").
std::string scheduling_attribute_error(std::string_view group, std::uint32_t slots);

}  // namespace runner
