/*
 * Checks the environment queries against the test process itself, setting variables under names of
 * its own and comparing arguments and executable path with what googletest and the build know. An
 * argument that is not valid UTF-8 has to be given to a newly started process, so that case runs
 * the fixture program and reads its exit code and error output.
 */
#include "platform/environment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/files.h"
#include "platform/process.h"
#include "platform/testdata/test_support.h"

namespace platform {
namespace {

TEST(GetEnv, ReadsValuesAndTellsUnsetApart) {
  testing::set_env("ITEST_ENV_TEST_VALUE", "some value = with equals");
  testing::set_env("ITEST_ENV_TEST_EMPTY", "");
  // nullopt removes the variable, while the empty string above leaves it set; get_env must keep
  // the two apart.
  testing::set_env("ITEST_ENV_TEST_UNSET", std::nullopt);
  EXPECT_EQ(get_env("ITEST_ENV_TEST_VALUE"), "some value = with equals");
  EXPECT_EQ(get_env("ITEST_ENV_TEST_EMPTY"), "");
  EXPECT_EQ(get_env("ITEST_ENV_TEST_UNSET"), std::nullopt);
  testing::set_env("ITEST_ENV_TEST_TEXT", "caf\xC3\xA9");
  EXPECT_EQ(get_env("ITEST_ENV_TEST_TEXT"), "caf\xC3\xA9");
}

TEST(GetEnv, ValueThatIsNotValidTextCountsAsUnset) {
#ifdef _WIN32
  // 0xD800 is the first half of a surrogate pair; with no second half after it, the text has no
  // UTF-8 form.
  const wchar_t lone_surrogate[] = {L'a', static_cast<wchar_t>(0xD800), L'\0'};
  SetEnvironmentVariableW(L"ITEST_ENV_TEST_BAD", lone_surrogate);
#else
  // The byte 0xFF occurs nowhere in valid UTF-8.
  testing::set_env("ITEST_ENV_TEST_BAD", "bad \xFF byte");
#endif
  EXPECT_EQ(get_env("ITEST_ENV_TEST_BAD"), std::nullopt);
  testing::set_env("ITEST_ENV_TEST_BAD", std::nullopt);
}

TEST(EnvNamesWithPrefix, ListsExactlyTheMatchingNames) {
  testing::set_env("ITEST_PREFIXED_B", "2");
  testing::set_env("ITEST_PREFIXED_A", "1");
  // This name stops short of the "D_" in the prefix, so it must not be listed.
  testing::set_env("ITEST_PREFIXE", "not matching");
  std::vector<std::string> names = env_names_with_prefix("ITEST_PREFIXED_");
  // The order of the environment is not fixed, so the names are sorted before the comparison.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"ITEST_PREFIXED_A", "ITEST_PREFIXED_B"}));
  EXPECT_TRUE(env_names_with_prefix("ITEST_NO_SUCH_PREFIX_").empty());
}

TEST(CommandLineArguments, MatchTheArgumentsOfMain) {
  const Result<std::vector<std::string>> arguments = command_line_arguments();
  ASSERT_TRUE(arguments.ok()) << arguments.error().debug_description();
  EXPECT_EQ(arguments.value(), ::testing::internal::GetArgvs());
}

#ifndef _WIN32
TEST(CommandLineArguments, ArgumentThatIsNotValidUtf8IsAnError) {
  Command command;
  command.program = ITEST_PROCESS_FIXTURE;
  // 0xC3 opens a two-byte sequence, but a space follows instead of a continuation byte.
  command.arg("args").arg("fine").arg("bad \xC3 byte");
  const Result<RunResult> result = run_and_collect(command);
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result.value().exit_code, 2u);
  EXPECT_NE(result.value().stderr_bytes.find("kind: InvalidInput"), std::string::npos)
      << result.value().stderr_bytes;
  // The count starts at the program path: 0 is the program, 1 "args", 2 "fine" and 3 the bad one.
  EXPECT_NE(result.value().stderr_bytes.find("argument 3 is not valid UTF-8"), std::string::npos);
}
#endif

TEST(CurrentExecutablePath, NamesThisProgram) {
  const Result<std::string> path = current_executable_path();
  ASSERT_TRUE(path.ok()) << path.error().debug_description();
  EXPECT_TRUE(std::filesystem::path(path.value()).is_absolute()) << path.value();
  EXPECT_TRUE(is_regular_file(path.value())) << path.value();
  EXPECT_EQ(std::filesystem::path(path.value()).filename().string(),
            "environment_test" + std::string(kExeSuffix));
}

TEST(LogicalProcessorCount, IsAtLeastOne) {
  // 0 would mean that the count is unknown.
  EXPECT_GE(logical_processor_count(), 1u);
}

}  // namespace
}  // namespace platform
