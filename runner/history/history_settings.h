// The settings of the run history and of the orders taken from it. A value that cannot be used
// is refused (refuse_setting): an `error:` line and status 101 before any test runs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "runner/core/settings.h"

namespace runner::history {

enum class TestOrder : std::uint8_t { AsPlanned, FailedFirst, SlowFirst };

struct HistorySettings {
  std::optional<std::string> path;  // no history when unset
  std::uint64_t keep = 200;         // the newest runs kept
  std::optional<std::string> label;
  TestOrder order = TestOrder::AsPlanned;
  bool only_failed = false;
  // The label of the run that benchmarks are compared with; none: the previous run of this label.
  std::optional<std::string> bench_baseline;

  bool reads_history() const { return order != TestOrder::AsPlanned || only_failed; }
};

// The most runs a history keeps: far more than anyone looks back, few enough for a quick file.
inline constexpr std::uint64_t kMaxKeptRuns = 1'000'000;

HistorySettings read_history_settings(const Environment& env);

// The setting's word for an order; empty for the planned order, which has none.
std::string_view order_word(TestOrder order);

}  // namespace runner::history
