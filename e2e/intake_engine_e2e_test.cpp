// The intake suite under a test engine: its temporary homes go into the
// engine's per-test folder (TEST_TMPDIR) and are gone after the run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "e2e/run_program.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/temp_dir.h"

namespace {

using e2e::read_file;

TEST(IntakeUnderAnEngine, HomesAreMadeInTheEnginesTemporaryFolder) {
  auto scratch = platform::create_temp_dir();
  ASSERT_TRUE(scratch.ok());
  const std::string engine_tmp = platform::join_path(scratch.value().path(), "engine_tmp");
  const std::string record = platform::join_path(scratch.value().path(), "record");
  ASSERT_TRUE(platform::create_dir_all(engine_tmp).ok());
  ASSERT_TRUE(platform::create_dir_all(record).ok());

  platform::Command command;
  command.program = INTAKE_SUITE_PATH;
  command.args = {"--exact", "stdin_body_accepted"};
  command.env_overrides = {{"ITEST_BIN_EXE_pellix", FAKE_PELLIX_PATH},
                           {"FAKE_PELLIX_RECORD_DIR", record},
                           {"FAKE_PELLIX_STDERR", "NEW-ALARM-SCHEDULED"},
                           {"TEST_TMPDIR", engine_tmp}};
  auto result = platform::run_and_collect(command);
  ASSERT_TRUE(result.ok()) << result.error().debug_description();
  EXPECT_EQ(result.value().exit_code, 0u) << result.value().stdout_bytes;

  // The tool saw its home inside the engine's folder.
  const std::string env = read_file(platform::join_path(record, "env"));
  EXPECT_NE(env.find("HOME=" + engine_tmp + platform::kPathSeparator + ".tmp"), std::string::npos) << env;
  // And the home is gone.
  EXPECT_TRUE(std::filesystem::is_empty(engine_tmp));
}

// A scenario whose tool hangs past the test's time limit, in either mode: the run fails and no
// home is left in the engine's folder (an isolated test's process cannot remove its own homes
// once it is ended; its folder is removed for it).
TEST(IntakeUnderAnEngine, ATestTimeLimitLeavesNoHome) {
  for (const std::string isolation : {"thread", "process"}) {
    SCOPED_TRACE(isolation);
    auto scratch = platform::create_temp_dir();
    ASSERT_TRUE(scratch.ok());
    const std::string engine_tmp = platform::join_path(scratch.value().path(), "engine_tmp");
    ASSERT_TRUE(platform::create_dir_all(engine_tmp).ok());

    platform::Command command;
    command.program = INTAKE_SUITE_PATH;
    command.args = {"--exact", "stdin_body_accepted"};
    command.env_overrides = {{"ITEST_BIN_EXE_pellix", FAKE_PELLIX_PATH},
                             {"FAKE_PELLIX_SLEEP_MS", "60000"},
                             {"ITEST_ISOLATION", isolation},
                             {"ITEST_TEST_TIMEOUT", "1"},
                             {"TEST_TMPDIR", engine_tmp}};
    auto result = platform::run_and_collect(command);
    ASSERT_TRUE(result.ok()) << result.error().debug_description();
    EXPECT_EQ(result.value().exit_code, 101u) << result.value().stdout_bytes;
    EXPECT_NE(result.value().stdout_bytes.find("test timed out after 1 s"), std::string::npos)
        << result.value().stdout_bytes;
    EXPECT_TRUE(std::filesystem::is_empty(engine_tmp));
  }
}

}  // namespace
