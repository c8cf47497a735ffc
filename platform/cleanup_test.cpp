// The process-wide cleanup record. Once drained, the record ends every child started later,
// for the rest of the process: so the drain comes last, in this program of its own.
#include "platform/cleanup.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

#include "platform/process.h"
#include "platform/temp_dir.h"

namespace platform {
namespace {

Command sleeper() {
  Command command;
  command.program = ITEST_PROCESS_FIXTURE;
  command.arg("sleep").arg("60000");
  return command;
}

bool ended_by_itself(const Result<RunResult>& result) {
  return result.ok() && result.value().exited();
}

TEST(CleanupRecord, EndsOneOwnersChildren) {
  std::optional<Result<RunResult>> result;
  std::thread runner([&] {
    const ChildOwnerScope owner(7);
    result = run_and_collect(sleeper());
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  end_children_of(8);  // another owner's: nothing happens
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(result.has_value());
  end_children_of(7);
  runner.join();
  ASSERT_TRUE(result.has_value());
  EXPECT_FALSE(ended_by_itself(*result));
}

// A way out ends what is running and removes the temporary directories; a child started
// afterwards, by a thread that has not noticed yet, is ended at once.
TEST(CleanupRecord, WayOutEndsChildrenAndRemovesDirectories) {
  Result<TempDir> dir = create_temp_dir();
  ASSERT_TRUE(dir.ok());
  std::optional<Result<RunResult>> result;
  std::thread runner([&] { result = run_and_collect(sleeper()); });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  end_all_children_and_remove_temp_dirs();
  runner.join();
  EXPECT_FALSE(ended_by_itself(*result));
  EXPECT_FALSE(std::filesystem::exists(dir.value().path()));

  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(ended_by_itself(run_and_collect(sleeper())));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

}  // namespace
}  // namespace platform
