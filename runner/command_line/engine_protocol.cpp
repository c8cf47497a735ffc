/*
 * Creates the files that two settings name, removes one of them again at the end, and completes
 * parsed options with a filter and a shard taken from the environment. Errors come back as text,
 * and empty text means success.
 */
#include "runner/command_line/engine_protocol.h"

#include "platform/files.h"
#include "platform/process_ids.h"
#include "runner/command_line/shard_setting.h"

namespace runner {
namespace {

constexpr std::string_view kShardStatusFile = "TEST_SHARD_STATUS_FILE";
constexpr std::string_view kPrematureExitFile = "TEST_PREMATURE_EXIT_FILE";
constexpr std::string_view kTestFilter = "TESTBRIDGE_TEST_ONLY";

// Creates (or empties) the file a setting names; "" or the error line's text.
std::string create_named_file(const Environment& env, std::string_view setting) {
  const std::optional<std::string> path = env(setting);
  if (!path || path->empty()) return {};
  const auto written = platform::write_file(*path, "");
  if (written.ok()) return {};
  return "cannot create the file that " + std::string(setting) + " names (\"" + *path +
         "\"): " + written.error().message;
}

}  // namespace

EngineProtocolFiles::EngineProtocolFiles(const Environment& env) : maker_(platform::current_process_id()) {
  error_ = create_named_file(env, kShardStatusFile);
  // Skipped after a first failure, so the earlier error is kept.
  if (error_.empty()) error_ = create_named_file(env, kPrematureExitFile);
  // Removed where it was made, wherever the tests have moved the working folder to since.
  if (const std::optional<std::string> path = env(kPrematureExitFile); path && !path->empty())
    premature_exit_file_ = platform::absolute_path(*path);
}

EngineProtocolFiles::~EngineProtocolFiles() {
  // A forked child inherits this object with the parent's id in it; the comparison keeps the child
  // from deleting the parent's file.
  if (maker_ != platform::current_process_id() || premature_exit_file_.empty()) return;
  if (platform::is_regular_file(premature_exit_file_)) platform::remove_tree(premature_exit_file_);
}

// Call after parsing: filters from the command line take precedence, so the setting counts only
// when there are none.
std::string apply_engine_settings(const Environment& env, RunOptions& options) {
  if (options.name_filters.empty()) {
    if (std::optional<std::string> filter = env(kTestFilter); filter && !filter->empty()) {
      options.name_filters.push_back(std::move(*filter));
    }
  }
  ShardChoice choice = read_shard(env);
  options.shard = choice.shard;
  return std::move(choice.error);
}

}  // namespace runner
