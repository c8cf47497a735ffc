// The runner's environment settings: their names and the one reading of them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/environment.h"

namespace runner {

// The environment as the program found it at start, read once: every stage looks its settings
// up here, never in the process's own environment, which the program changes for the processes
// it starts (absolute paths, the guardian's mark) and which a child of an isolated run clears
// of its hidden settings. A setting added to the names below needs nothing here.
class Environment {
 public:
  Environment() = default;
  explicit Environment(std::vector<platform::EnvVariable> variables) : variables_(std::move(variables)) {}

  // The value of the first variable of that name; nothing when it is unset or its value is not
  // valid text.
  std::optional<std::string> operator()(std::string_view name) const;
  // A true/false setting: set to anything but "0" means true.
  bool is_on(std::string_view name) const;
  // The names that start with `prefix`, in environment order.
  std::vector<std::string> names_starting_with(std::string_view prefix) const;

 private:
  std::vector<platform::EnvVariable> variables_;
};

// Reads the process's environment; at start, before any other thread runs.
Environment process_environment();

// The settings that code anywhere asks for rather than being handed: a panic, raised on any
// thread, takes a backtrace or not; the JSON listing shows each test's kind or not. Both are on
// for any value of their setting but "0".
struct ProcessWideSettings {
  bool backtraces = false;
  bool listing_shows_test_kind = false;
};

// Takes them from the snapshot; at start, before the runner starts a thread. Until then none is on.
void set_process_wide_settings(const Environment& env);
const ProcessWideSettings& process_wide_settings();

// Every setting of the runner shares one prefix so that they are easy to find
// and to clear.
namespace setting {
inline constexpr std::string_view kNoCapture = "ITEST_NOCAPTURE";
inline constexpr std::string_view kShuffle = "ITEST_SHUFFLE";
inline constexpr std::string_view kShuffleSeed = "ITEST_SHUFFLE_SEED";
inline constexpr std::string_view kUnstableMarker = "ITEST_UNSTABLE";
inline constexpr std::string_view kTestThreads = "ITEST_TEST_THREADS";
inline constexpr std::string_view kStackSize = "ITEST_STACK_SIZE";
inline constexpr std::string_view kUnitTime = "ITEST_UNIT_TIME";
inline constexpr std::string_view kIntegrationTime = "ITEST_INTEGRATION_TIME";
inline constexpr std::string_view kDoctestTime = "ITEST_DOCTEST_TIME";
inline constexpr std::string_view kBacktrace = "ITEST_BACKTRACE";
inline constexpr std::string_view kIsolation = "ITEST_ISOLATION";
inline constexpr std::string_view kTestTimeout = "ITEST_TEST_TIMEOUT";
inline constexpr std::string_view kRetries = "ITEST_RETRIES";
inline constexpr std::string_view kShard = "ITEST_SHARD";
inline constexpr std::string_view kGroupLimits = "ITEST_GROUP_LIMITS";
inline constexpr std::string_view kMaxFail = "ITEST_MAX_FAIL";
inline constexpr std::string_view kWorkers = "ITEST_WORKERS";
inline constexpr std::string_view kShardBy = "ITEST_SHARD_BY";
inline constexpr std::string_view kTimings = "ITEST_TIMINGS";
inline constexpr std::string_view kJunitFile = "ITEST_JUNIT_FILE";
inline constexpr std::string_view kJsonFile = "ITEST_JSON_FILE";
inline constexpr std::string_view kHtmlFile = "ITEST_HTML_FILE";
inline constexpr std::string_view kSuiteName = "ITEST_SUITE_NAME";
inline constexpr std::string_view kProgress = "ITEST_PROGRESS";
// The run history and what is read from it; repeated rounds of a run.
inline constexpr std::string_view kHistory = "ITEST_HISTORY";
inline constexpr std::string_view kHistoryKeep = "ITEST_HISTORY_KEEP";
inline constexpr std::string_view kRunLabel = "ITEST_RUN_LABEL";
inline constexpr std::string_view kOrder = "ITEST_ORDER";
inline constexpr std::string_view kOnly = "ITEST_ONLY";
inline constexpr std::string_view kRepeat = "ITEST_REPEAT";
inline constexpr std::string_view kBenchBaseline = "ITEST_BENCH_BASELINE";
// Set by the parent for the child process of an isolated test only; never shown to users.
inline constexpr std::string_view kIsolatedTest = "ITEST_ISOLATED_CHILD_TEST";
inline constexpr std::string_view kIsolatedRecord = "ITEST_ISOLATED_CHILD_RECORD";
inline constexpr std::string_view kIsolatedHintShown = "ITEST_ISOLATED_CHILD_HINT_SHOWN";
inline constexpr std::string_view kIsolatedToken = "ITEST_ISOLATED_CHILD_TOKEN";
// Adds each test's kind to the JSON listing (for CTest discovery's labels).
inline constexpr std::string_view kListTestKind = "ITEST_LIST_TEST_KIND";
// Set by the build for every built executable: ITEST_BIN_EXE_<name>.
inline constexpr std::string_view kBinExePrefix = "ITEST_BIN_EXE_";
}  // namespace setting

}  // namespace runner
