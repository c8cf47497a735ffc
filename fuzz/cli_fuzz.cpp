// Feeds arbitrary command lines and settings to the command-line parser and
// checks that every input ends in help, a rejection or an accepted record that
// keeps the parser's promises, or in a panic for a bad setting. The numeric
// settings read when a run starts (threads, isolation, time limit, reruns)
// must give a value in their range or an error line.
//
// Input layout: fields separated by NUL bytes. The first fields are the values
// of the settings below (a field that starts with '!' leaves its setting
// unset); the remaining fields are the command line, program name first.
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/output_stream.h"
#include "runner/command_line/cli.h"
#include "runner/core/panic.h"
#include "runner/core/settings.h"
#include "runner/recovery/recovery_settings.h"

namespace {

constexpr std::array<std::string_view, 11> kSettings = {
    runner::setting::kUnstableMarker, runner::setting::kNoCapture,   runner::setting::kShuffle,
    runner::setting::kShuffleSeed,    runner::setting::kUnitTime,    runner::setting::kIntegrationTime,
    runner::setting::kDoctestTime,    runner::setting::kTestThreads, runner::setting::kIsolation,
    runner::setting::kTestTimeout,    runner::setting::kRetries,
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
  try {
    const std::optional<std::size_t> threads = runner::thread_count_from_setting(env);
    require(!threads || *threads > 0);
  } catch (const runner::Panic& panic) {
    require(!panic.message().empty());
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

  std::array<std::optional<std::string>, kSettings.size()> values;
  std::size_t used = 0;
  for (; used < kSettings.size() && used < fields.size(); ++used) {
    if (!fields[used].starts_with('!')) values[used] = fields[used];
  }
  const std::vector<std::string> args(fields.begin() + static_cast<std::ptrdiff_t>(used), fields.end());

  const runner::Environment env = [&values](std::string_view name) -> std::optional<std::string> {
    for (std::size_t i = 0; i < kSettings.size(); ++i) {
      if (kSettings[i] == name) return values[i];
    }
    return std::nullopt;
  };

  check_run_settings(env);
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
