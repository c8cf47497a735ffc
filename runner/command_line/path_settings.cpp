#include "runner/command_line/path_settings.h"

#include <string_view>

#include "platform/environment.h"
#include "platform/files.h"

namespace runner {

namespace {

constexpr std::string_view kTempDir = "TEST_TMPDIR";
constexpr std::string_view kPathSettings[] = {kTempDir, "TEST_SHARD_STATUS_FILE", "TEST_PREMATURE_EXIT_FILE"};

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
    if (absolute != *path) platform::set_env(name, absolute);
  }
  return {};
}

}  // namespace runner
