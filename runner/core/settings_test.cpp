#include "runner/core/settings.h"
#include "runner/test_support.h"

#include <gtest/gtest.h>

#include "platform/testdata/test_support.h"

namespace runner {
namespace {

// The snapshot keeps what the environment held when it was taken: the program changes its own
// environment for the processes it starts, and none of that may reach its settings.
TEST(SettingsSnapshot, KeepsTheValuesOfItsStartWhateverTheEnvironmentDoesLater) {
  platform::testing::set_env("ITEST_SNAPSHOT_CHANGED", "before");
  platform::testing::set_env("ITEST_SNAPSHOT_REMOVED", "");
  platform::testing::set_env("ITEST_SNAPSHOT_ADDED", std::nullopt);
  const Environment snapshot = process_environment();
  platform::testing::set_env("ITEST_SNAPSHOT_CHANGED", "after");
  platform::testing::set_env("ITEST_SNAPSHOT_REMOVED", std::nullopt);
  platform::testing::set_env("ITEST_SNAPSHOT_ADDED", "added");

  EXPECT_EQ(snapshot("ITEST_SNAPSHOT_CHANGED"), "before");
  EXPECT_EQ(snapshot("ITEST_SNAPSHOT_REMOVED"), "");
  EXPECT_EQ(snapshot("ITEST_SNAPSHOT_ADDED"), std::nullopt);
  const Environment later = process_environment();
  EXPECT_EQ(later("ITEST_SNAPSHOT_CHANGED"), "after");
  EXPECT_EQ(later("ITEST_SNAPSHOT_REMOVED"), std::nullopt);
  EXPECT_EQ(later("ITEST_SNAPSHOT_ADDED"), "added");
  for (const char* name : {"ITEST_SNAPSHOT_CHANGED", "ITEST_SNAPSHOT_ADDED"})
    platform::testing::set_env(name, {});
}

// A value that is not valid text counts as unset, as it did when settings were looked up live.
TEST(SettingsSnapshot, AValueThatIsNotTextIsUnsetButItsNameIsListed) {
#ifdef _WIN32
  const wchar_t lone_surrogate[] = {L'a', static_cast<wchar_t>(0xD800), L'\0'};
  SetEnvironmentVariableW(L"ITEST_SNAPSHOT_BAD", lone_surrogate);
#else
  platform::testing::set_env("ITEST_SNAPSHOT_BAD", "bad \xFF byte");
#endif
  const Environment snapshot = process_environment();
  platform::testing::set_env("ITEST_SNAPSHOT_BAD", std::nullopt);
  EXPECT_EQ(snapshot("ITEST_SNAPSHOT_BAD"), std::nullopt);
  EXPECT_EQ(snapshot.names_starting_with("ITEST_SNAPSHOT_"), std::vector<std::string>{"ITEST_SNAPSHOT_BAD"});
}

// Names compare as the system's own look-up compares them (Windows ignores case); the first of
// two alike wins, as getenv finds it.
TEST(SettingsSnapshot, FindsANameAsTheSystemDoes) {
  platform::testing::set_env("itest_snapshot_lower", "lower");
  const Environment snapshot = process_environment();
  EXPECT_EQ(snapshot("ITEST_SNAPSHOT_LOWER"), platform::get_env("ITEST_SNAPSHOT_LOWER"));
  EXPECT_EQ(snapshot("itest_snapshot_lower"), "lower");
  platform::testing::set_env("itest_snapshot_lower", std::nullopt);

  const Environment env({{"ITEST_TWICE", "first"}, {"ITEST_TWICE", "second"}});
  EXPECT_EQ(env("ITEST_TWICE"), "first");
  EXPECT_EQ(env("ITEST_TWIC"), std::nullopt);
  EXPECT_EQ(env.names_starting_with("ITEST_T"), (std::vector<std::string>{"ITEST_TWICE", "ITEST_TWICE"}));
}

TEST(ProcessWideSettings, AreOnForAnyValueButZero) {
  struct Case {
    std::optional<std::string> value;
    bool on;
  };
  const Case cases[] = {{std::nullopt, false}, {"0", false}, {"", true}, {"1", true}, {"00", true}};
  for (const Case& c : cases) {
    std::map<std::string, std::string> backtraces;
    std::map<std::string, std::string> kinds;
    if (c.value) backtraces.emplace(setting::kBacktrace, *c.value);
    if (c.value) kinds.emplace(setting::kListTestKind, *c.value);
    set_process_wide_settings(testing_support::environment_of(backtraces));
    EXPECT_EQ(process_wide_settings().backtraces, c.on) << c.value.value_or("(unset)");
    EXPECT_FALSE(process_wide_settings().listing_shows_test_kind);
    set_process_wide_settings(testing_support::environment_of(kinds));
    EXPECT_EQ(process_wide_settings().listing_shows_test_kind, c.on) << c.value.value_or("(unset)");
    EXPECT_FALSE(process_wide_settings().backtraces);
  }
  set_process_wide_settings(Environment());
}

}  // namespace
}  // namespace runner
