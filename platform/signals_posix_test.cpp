// An interruption ends the program cleanly, and a second one ends it at once.
#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <sstream>
#include <thread>
#include <utility>

#include "platform/files.h"
#include "platform/process.h"
#include "platform/temp_dir.h"
#include "platform/testdata/test_support.h"

namespace platform {
namespace {

std::string wait_for_file(const std::string& path) {
  for (int i = 0; i < 2000 && !std::filesystem::exists(path); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return testing::read_file(path);
}

TEST(EndCleanlyOnInterrupt, EndsChildrenRemovesDirectoriesAndDiesOfTheSignal) {
  struct Case {
    int signal;
    int count;  // sent one after the other
    std::string last_line;
  };
  const Case cases[] = {{SIGINT, 1, "interrupted by SIGINT\n"},
                        {SIGTERM, 1, "interrupted by SIGTERM\n"},
                        {SIGHUP, 1, "interrupted by SIGHUP\n"},
                        // The second comes while the first is handled (composing the line takes
                        // a minute): the program ends at once, without the line.
                        {SIGINT, 2, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.signal) + " x" + std::to_string(c.count));
    Result<TempDir> dir = create_temp_dir();
    ASSERT_TRUE(dir.ok());
    const std::string path = join_path(dir.value().path(), "fixture");
    std::optional<RunResult> result;
    const auto start = std::chrono::steady_clock::now();
    std::thread runner([&] {
      Command command;
      command.program = ITEST_PROCESS_FIXTURE;
      command.arg("interruptible").arg(path).arg(c.count == 1 ? "100" : "60000");
      Result<RunResult> run = run_and_collect(command);
      if (run.ok()) result = run.value();
    });
    const std::string pid = wait_for_file(path);
    ASSERT_FALSE(pid.empty());
    for (int i = 0; i < c.count; ++i) {
      ::kill(std::stoi(pid), c.signal);
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    runner.join();
    // Under a second when it works; a program that waited for the line would take a minute.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->signal, c.signal);
    EXPECT_EQ(result->stderr_bytes, c.last_line);
    EXPECT_TRUE(testing::process_ends_within(wait_for_file(path + ".child"), std::chrono::seconds(2)));
    if (c.count == 1) {
      EXPECT_FALSE(std::filesystem::exists(wait_for_file(path + ".home")));
    }
  }
}

// No thread blocks a signal and nothing is left ignored, so that a program that a test starts
// by hand can be ended with `kill` and dies quietly of a broken pipe. Only the standard
// signals count: the C library's std::system leaves two of its own real-time ones ignored.
TEST(EndCleanlyOnInterrupt, ProgramsStartedByHandBeginWithTheDefaultSignalState) {
  Command command;
  command.program = ITEST_PROCESS_FIXTURE;
  command.arg("signal-state");
  Result<RunResult> run = run_and_collect(command);
  ASSERT_TRUE(run.ok());
  EXPECT_EQ(run.value().exit_code, 0u);
  std::istringstream lines(run.value().stdout_bytes);
  std::string name, mask;
  for (const std::string wanted : {"SigBlk:", "SigIgn:"}) {
    ASSERT_TRUE(lines >> name >> mask) << run.value().stdout_bytes;
    EXPECT_EQ(name, wanted);
    EXPECT_EQ(std::stoull(mask, nullptr, 16) & 0x7fffffffu, 0u) << name << " " << mask;
  }
}

// A signal that the program raises on one of its threads interrupts it as one from outside does.
TEST(EndCleanlyOnInterrupt, ARaisedSignalInterruptsTheProgram) {
  for (const auto& [signal, name] : {std::pair{SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}}) {
    Command command;
    command.program = ITEST_PROCESS_FIXTURE;
    command.arg("raise").arg(std::to_string(signal));
    Result<RunResult> run = run_and_collect(command);
    ASSERT_TRUE(run.ok());
    EXPECT_EQ(run.value().signal, signal);
    EXPECT_EQ(run.value().stderr_bytes, "interrupted by " + std::string(name) + "\n");
  }
}

}  // namespace
}  // namespace platform
