// The parsed command line and settings: one read-only record per process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runner/core/report_thresholds.h"

namespace runner {

// Seconds each test took in an earlier run, by test name.
using RecordedSeconds = std::map<std::string, double, std::less<>>;

// One process's share of the selected tests.
struct Shard {
  std::size_t index = 0;  // 0-based, below total
  std::size_t total = 1;
  // When set, shards are balanced by these times instead of by count.
  std::shared_ptr<const RecordedSeconds> recorded_seconds = nullptr;
};

enum class IgnoredMode { Exclude, Include, Only };
enum class OutputFormat { Pretty, Terse, Json, Junit };
enum class ColorChoice { Auto, Always, Never };

struct RunOptions {
  bool list_only = false;
  std::vector<std::string> name_filters;
  bool exact_match = false;
  std::vector<std::string> skip_filters;
  IgnoredMode ignored_mode = IgnoredMode::Exclude;
  bool exclude_must_panic = false;
  bool tests_enabled = true;
  bool benchmark_mode = false;
  std::optional<std::string> log_path;
  bool no_capture = false;
  ColorChoice color = ColorChoice::Auto;
  OutputFormat format = OutputFormat::Pretty;
  bool shuffle = false;
  std::optional<std::uint64_t> shuffle_seed;
  std::optional<std::size_t> thread_count;
  // Each worker thread's stack in bytes (0: the system's default).
  std::size_t worker_stack_size = 2 * 1024 * 1024;
  std::optional<ReportThresholds> report_thresholds;
  bool fail_fast = false;
  // Tests run in this process even when the isolation setting asks for children.
  bool force_in_process = false;
  bool show_output = false;
  // This process's share of the selected tests; none runs them all.
  std::optional<Shard> shard;
};

}  // namespace runner
