/*
 * Decides how shards are balanced and, for balancing by time, attaches the recorded test times to
 * the shard options. The mode is checked first, then whether a source of times is named, then
 * whether the run shards at all, and only after that is anything read. A bad mode or a missing
 * source is therefore an error even without shards, while an unreadable report is not.
 */
#include "runner/command_line/shard_balance.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <variant>

#include "runner/selection/junit_timings.h"

namespace runner {
namespace {

struct FileText {
  std::string text;
  std::string error;  // when not empty, why the file could not be read
};

FileText read_timings_file(const std::string& path) {
  // Cleared so that a non-zero value after a failed open does not stem from an earlier call.
  errno = 0;
  // The u8string makes the path's bytes count as UTF-8; on Windows a plain string would be read in
  // the active code page.
  std::ifstream in(std::filesystem::path(std::u8string(path.begin(), path.end())), std::ios::binary);
  if (!in) return {{}, errno != 0 ? std::generic_category().message(errno) : "it cannot be opened"};
  std::ostringstream text;
  // An empty file sets only the fail bit of `text`, which is not looked at, so it gives empty text
  // for the report reader to judge.
  text << in.rdbuf();
  if (in.bad()) return {{}, "it cannot be read to its end"};
  return {std::move(text).str(), {}};
}

std::string about_file(const std::string& path) {
  return "the file that " + std::string(setting::kTimings) + " names (\"" + path + "\")";
}

}  // namespace

std::string apply_shard_balance(const Environment& env, RunOptions& options,
                                const HistoryTimes& history_times) {
  const std::optional<std::string> by = env(setting::kShardBy);
  if (!by || *by == "count") return {};
  if (*by != "time") {
    return std::string(setting::kShardBy) + " must be \"count\" or \"time\", not \"" + *by + "\"";
  }
  const std::optional<std::string> path = env(setting::kTimings);
  // An empty timings setting counts as unset, and a named report wins over the history. For the
  // history only the presence of the setting is tested.
  const bool from_history = (!path || path->empty()) && env(setting::kHistory);
  if ((!path || path->empty()) && !from_history) {
    return std::string(setting::kShardBy) + "=time needs the test times of an earlier run: set " +
           std::string(setting::kTimings) + " to that run's JUnit report, or " +
           std::string(setting::kHistory) + " to the run history";
  }
  if (!options.shard) return {};
  if (from_history) {
    auto times = history_times();
    if (auto* error = std::get_if<std::string>(&times)) return *error;
    // Copies of the shard share this one read-only table.
    options.shard->recorded_seconds =
        std::make_shared<const RecordedSeconds>(std::move(std::get<RecordedSeconds>(times)));
    return {};
  }
  const FileText file = read_timings_file(*path);
  if (!file.error.empty()) return "cannot read " + about_file(*path) + ": " + file.error;
  auto timings = read_junit_timings(file.text);
  if (auto* error = std::get_if<std::string>(&timings)) {
    return "cannot take test times from " + about_file(*path) + ": " + *error;
  }
  options.shard->recorded_seconds =
      std::make_shared<const RecordedSeconds>(std::move(std::get<RecordedSeconds>(timings)));
  return {};
}

}  // namespace runner
