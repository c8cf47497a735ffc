// Feeds arbitrary command lines and settings to the command-line parser and
// checks that every input ends in help, a rejection or an accepted record that
// keeps the parser's promises, or in a panic for a bad setting. The numeric
// settings read when a run starts (threads, stack size, isolation, time limit,
// reruns) must give a value in their range or an error line; so must the
// shard and the test engine's variables, the temporary folder, the report
// paths (read, never written) and a test's own time limit and reruns.
//
// Input layout: fields separated by NUL bytes. The first field is a test's
// own attributes: "TIMEOUT,RETRIES" (either may be left out; eight bytes
// before the comma are read as the double itself, so that NaN and infinities
// come up). The next fields are the values of the settings below (a field that
// starts with '!' leaves its setting unset); the remaining fields are the
// command line, program name first.
#include <array>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/files.h"
#include "platform/output_stream.h"
#include "runner/command_line/cli.h"
#include "runner/command_line/engine_protocol.h"
#include "runner/command_line/numeric_settings.h"
#include "runner/command_line/path_settings.h"
#include "runner/command_line/shard_setting.h"
#include "runner/core/panic.h"
#include "runner/core/settings.h"
#include "runner/execution/scheduling_settings.h"
#include "runner/recovery/recovery_settings.h"
#include "runner/reports/report_file_paths.h"

namespace {

constexpr std::array<std::string_view, 25> kSettings = {
    runner::setting::kUnstableMarker,
    runner::setting::kNoCapture,
    runner::setting::kShuffle,
    runner::setting::kShuffleSeed,
    runner::setting::kUnitTime,
    runner::setting::kIntegrationTime,
    runner::setting::kDoctestTime,
    runner::setting::kTestThreads,
    runner::setting::kIsolation,
    runner::setting::kTestTimeout,
    runner::setting::kRetries,
    runner::setting::kGroupLimits,
    runner::setting::kMaxFail,
    runner::setting::kStackSize,
    runner::setting::kShard,
    "TEST_TOTAL_SHARDS",
    "TEST_SHARD_INDEX",
    "TESTBRIDGE_TEST_ONLY",
    "TEST_TMPDIR",
    runner::setting::kJunitFile,
    "XML_OUTPUT_FILE",
    runner::setting::kJsonFile,
    runner::setting::kHtmlFile,
    "TEST_SHARD_STATUS_FILE",
    "TEST_PREMATURE_EXIT_FILE",
};

void require(bool condition) {
  if (!condition) std::abort();
}

void check_run_settings(const runner::Environment& env) {
  const auto isolation = runner::read_recovery_settings(env);
  if (const auto* error = std::get_if<std::string>(&isolation)) {
    require(error->starts_with("the setting ITEST_"));
  } else {
    const runner::RecoverySettings& settings = std::get<runner::RecoverySettings>(isolation);
    require(settings.retries <= 100);
    if (settings.timeout) {
      require(settings.timeout->limit >= std::chrono::milliseconds(1));
      require(settings.timeout->limit <= std::chrono::hours(24));
      require(runner::timed_out_message(*settings.timeout).find('\0') == std::string::npos);
    }
  }
  const auto scheduling = runner::read_scheduling_settings(env);
  if (const auto* error = std::get_if<std::string>(&scheduling)) {
    require(error->starts_with("the setting ITEST_"));
  } else {
    const runner::SchedulingSettings& settings = std::get<runner::SchedulingSettings>(scheduling);
    require(!settings.max_failures || *settings.max_failures >= 1);
    for (const auto& [group, limit] : settings.group_limits) require(!group.empty() && limit >= 1);
  }
  try {
    const std::optional<std::size_t> threads = runner::thread_count_from_setting(env);
    require(!threads || *threads > 0);
  } catch (const runner::Panic& panic) {
    require(!panic.message().empty());
  }
  try {
    const std::optional<std::size_t> stack = runner::stack_size_from_setting(env);
    require(!stack || *stack <= runner::kMaxStackSize);
  } catch (const runner::Panic& panic) {
    require(!panic.message().empty());
  }
  const runner::ShardChoice shard = runner::read_shard(env);
  require(!shard.shard || shard.error.empty());
  if (shard.shard) require(shard.shard->total > 0 && shard.shard->index < shard.shard->total);
  // Only reads the file system: no report file is made.
  const std::string clash = runner::shared_report_file(env, std::nullopt);
  require(clash.empty() || clash.find(" also names ") != std::string::npos);
}

// Resolving the temporary folder rewrites the process's own variables and makes a folder there
// to try it: only a path that is no folder (read as the run reads it, with ".." taken out) is
// checked, and nothing is set or made.
void check_temporary_folder(const runner::Environment& env) {
  const std::optional<std::string> folder = env("TEST_TMPDIR");
  if (!folder || folder->empty() || platform::is_directory(platform::absolute_path(*folder))) return;
  const runner::Environment alone({{"TEST_TMPDIR", folder}});
  require(runner::resolve_path_settings(alone).starts_with("the setting TEST_TMPDIR"));
}

// A test's own time limit and reruns: refused outside the run settings' bounds, and a limit
// that is accepted turns into whole milliseconds without overflow.
void check_test_attributes(const std::string& field) {
  const std::size_t comma = field.find(',');
  const std::string timeout_text = field.substr(0, comma);
  std::optional<double> timeout;
  if (timeout_text.size() == sizeof(double)) {
    double raw;
    std::memcpy(&raw, timeout_text.data(), sizeof raw);
    timeout = raw;
  } else if (!timeout_text.empty()) {
    timeout = std::strtod(timeout_text.c_str(), nullptr);
  }
  std::optional<std::uint32_t> retries;
  if (comma != std::string::npos)
    retries = static_cast<std::uint32_t>(std::strtoull(field.c_str() + comma + 1, nullptr, 10));
  const std::string refusal = runner::test_attribute_error(timeout, retries);
  const bool timeout_in_bounds = !timeout || (*timeout >= 0.001 && *timeout <= 86400);
  const bool retries_in_bounds = !retries || *retries <= 100;
  require(refusal.empty() == (timeout_in_bounds && retries_in_bounds));
  if (refusal.empty() && timeout) {
    const auto limit = std::chrono::ceil<std::chrono::milliseconds>(std::chrono::duration<double>(*timeout));
    require(limit.count() >= 1 && limit.count() <= 86'400'000);
  }
}

std::vector<std::string> split_fields(std::string_view input) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  while (start <= input.size()) {
    std::size_t end = input.find('\0', start);
    if (end == std::string_view::npos) end = input.size();
    fields.emplace_back(input.substr(start, end - start));
    start = end + 1;
  }
  return fields;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> fields = split_fields(std::string_view(reinterpret_cast<const char*>(data), size));
  check_test_attributes(fields.front());
  fields.erase(fields.begin());

  std::array<std::optional<std::string>, kSettings.size()> values;
  std::size_t used = 0;
  for (; used < kSettings.size() && used < fields.size(); ++used) {
    if (!fields[used].starts_with('!')) values[used] = fields[used];
  }
  const std::vector<std::string> args(fields.begin() + static_cast<std::ptrdiff_t>(used), fields.end());

  std::vector<platform::EnvVariable> variables;
  for (std::size_t i = 0; i < used; ++i) {
    if (values[i]) variables.push_back({std::string(kSettings[i]), values[i]});
  }
  const runner::Environment env(std::move(variables));

  check_run_settings(env);
  check_temporary_folder(env);
  platform::StringStream out;
  platform::StringStream err;
  try {
    const runner::ParseOutcome outcome = runner::parse_run_options(args, env, out, err);
    switch (outcome.kind) {
      case runner::ParseOutcome::Kind::HelpShown:
        require(out.text().starts_with("Usage: ") && err.text().empty());
        break;
      case runner::ParseOutcome::Kind::Rejected:
        require(!outcome.message.empty() && out.text().empty() && err.text().empty());
        break;
      case runner::ParseOutcome::Kind::Accepted: {
        const runner::RunOptions& options = outcome.options;
        require(out.text().empty());
        require(err.text() == (options.log_path ? "warning: `--logfile` is deprecated" : ""));
        require(!options.thread_count || *options.thread_count > 0);
        require(options.tests_enabled || options.benchmark_mode);
        runner::RunOptions with_engine = options;
        const std::string engine_error = runner::apply_engine_settings(env, with_engine);
        require(engine_error.empty() || !engine_error.ends_with('\n'));
        if (options.report_thresholds) {
          for (auto kind :
               {runner::TestKind::Unit, runner::TestKind::Integration, runner::TestKind::Doctest}) {
            const runner::TimeThresholds pair = options.report_thresholds->for_kind(kind);
            require(pair.warn <= pair.critical);
          }
        }
        break;
      }
      default: std::abort();
    }
  } catch (const runner::Panic& panic) {
    require(!panic.message().empty() && out.text().empty());
  }
  return 0;
}
