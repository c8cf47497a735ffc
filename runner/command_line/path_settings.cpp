#include "runner/command_line/path_settings.h"

#include <string_view>

#include "platform/environment.h"
#include "platform/files.h"
#include "platform/temp_dir_detail.h"

namespace runner {

namespace {

constexpr std::string_view kTempDir = "TEST_TMPDIR";
#ifdef _WIN32
constexpr std::string_view kSystemTempDir = "TMP";
#else
constexpr std::string_view kSystemTempDir = "TMPDIR";
#endif
constexpr std::string_view kPathSettings[] = {kTempDir, "TEST_SHARD_STATUS_FILE", "TEST_PREMATURE_EXIT_FILE"};

}  // namespace

namespace {

// A folder where a temporary folder cannot be made (read-only, not there) fails the run's first
// use of it with the system's words alone: it is tried once now, so that the error names it.
std::string unusable_temp_base(std::string_view name, const std::string& path, const std::string& absolute) {
  auto probe = platform::detail::create_temp_dir_in(absolute, platform::detail::random_temp_name);
  if (probe.ok()) return {};
  return "the setting " + std::string(name) + " names \"" + path +
         "\", where temporary folders cannot be made: " + probe.error().message;
}

}  // namespace

std::string resolve_path_settings(const Environment& env) {
  for (const std::string_view name : kPathSettings) {
    const std::optional<std::string> path = env(name);
    if (!path || path->empty()) continue;
    const std::string absolute = platform::absolute_path(*path);
    if (name == kTempDir && !platform::is_directory(absolute)) {
      return "the setting " + std::string(name) + " names \"" + *path +
             "\", which is not an existing folder; temporary folders cannot be made there";
    }
    if (name == kTempDir) {
      if (std::string error = unusable_temp_base(name, *path, absolute); !error.empty()) return error;
    }
    if (absolute != *path) platform::set_env(name, absolute);
  }
  // An isolated run makes its folder in the system's temporary folder when the engine gives none.
  const std::optional<std::string> system_dir = env(kSystemTempDir);
  const std::optional<std::string> engine_dir = env(kTempDir);
  if (env("ITEST_ISOLATION") == "process" && system_dir && !system_dir->empty() &&
      (!engine_dir || engine_dir->empty()))
    return unusable_temp_base(kSystemTempDir, *system_dir, platform::absolute_path(*system_dir));
  return {};
}

}  // namespace runner
