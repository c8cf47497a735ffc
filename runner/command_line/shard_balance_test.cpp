/*
 * Calls apply_shard_balance with settings from a map, report files in a temporary folder and a
 * function in place of the run history. Success is an empty string plus the times found in the
 * options; failure is an error line, of which often just the start is compared.
 */
#include "runner/command_line/shard_balance.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/files.h"
#include "platform/temp_dir.h"
#include "runner/test_support.h"

namespace runner {
namespace {

using Settings = std::map<std::string, std::string>;

using testing_support::environment_of;

// For runs whose times must not come from the history.
std::variant<RecordedSeconds, std::string> no_history() {
  // ADD_FAILURE records the failure and carries on, which suits a function that must return a
  // value; the fatal assertions contain a plain `return` and would not compile here.
  ADD_FAILURE() << "the history was read";
  return RecordedSeconds{};
}

class ShardBalance : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return platform::join_path(dir_.path(), name); }
  // GoogleTest constructs a new fixture object for each test, so each one gets a folder of its own
  // and file names cannot clash.
  platform::TempDir dir_ = std::move(platform::create_temp_dir().value());
};

TEST_F(ShardBalance, TimesComeFromTheNamedReportWhenTheRunShards) {
  ASSERT_TRUE(platform::write_file(path("r.xml"),
                                   R"(<testsuite><testcase classname="a" name="b" time="2"/></testsuite>)")
                  .ok());
  RunOptions sharded;
  sharded.shard = Shard{0, 2};
  const Settings by_time = {{"ITEST_SHARD_BY", "time"}, {"ITEST_TIMINGS", path("r.xml")}};
  EXPECT_EQ(apply_shard_balance(environment_of(by_time), sharded, no_history), "");
  // Fatal on purpose, since the next line dereferences the pointer.
  ASSERT_NE(sharded.shard->recorded_seconds, nullptr);
  // One test case gives two keys with the same time: the class name joined to the test name,
  // "a::b", and the bare name "b".
  EXPECT_EQ(*sharded.shard->recorded_seconds, (RecordedSeconds{{"a::b", 2}, {"b", 2}}));

  // Without shards the file is not read: a missing one is no error then.
  RunOptions whole;
  // "none.xml" is not created anywhere, so an empty result proves that the missing shard stopped
  // the function before it opened the file.
  EXPECT_EQ(
      apply_shard_balance(environment_of({{"ITEST_SHARD_BY", "time"}, {"ITEST_TIMINGS", path("none.xml")}}),
                          whole, no_history),
      "");
  RunOptions by_count;
  by_count.shard = Shard{0, 2};
  EXPECT_EQ(apply_shard_balance(environment_of({{"ITEST_SHARD_BY", "count"}}), by_count, no_history), "");
  // A null pointer is how the options say that there are no times to balance by.
  EXPECT_EQ(by_count.shard->recorded_seconds, nullptr);
}

// Without a report file the times come from the run history, and its error line stands as it is.
TEST(ShardBalanceFromHistory, TimesComeFromTheHistoryWhenNoReportIsNamed) {
  // No "h.db" is needed: the setting only makes the function call the callback, which supplies the
  // times.
  const Settings settings = {{"ITEST_SHARD_BY", "time"}, {"ITEST_HISTORY", "h.db"}};
  RunOptions options;
  options.shard = Shard{0, 2};
  const auto recorded = [] { return std::variant<RecordedSeconds, std::string>(RecordedSeconds{{"a", 1}}); };
  EXPECT_EQ(apply_shard_balance(environment_of(settings), options, recorded), "");
  ASSERT_NE(options.shard->recorded_seconds, nullptr);
  EXPECT_EQ(*options.shard->recorded_seconds, (RecordedSeconds{{"a", 1}}));

  const auto unreadable = [] {
    return std::variant<RecordedSeconds, std::string>(std::string("no history"));
  };
  // The callback's text comes back without a prefix, whereas errors about a report are put behind
  // words that name the file.
  EXPECT_EQ(apply_shard_balance(environment_of(settings), options, unreadable), "no history");
}

TEST_F(ShardBalance, BadSettingsAndFilesAreAnErrorLine) {
  ASSERT_TRUE(platform::write_file(path("notes.txt"), "just notes").ok());
  struct Case {
    Settings settings;
    std::string error_start;
  };
  // The case for "none.xml" stops after the colon, because the reason that follows is the system's
  // own wording. The case with neither source fails before the history callback could be called.
  const std::vector<Case> cases = {
      {{{"ITEST_SHARD_BY", "duration"}}, R"(ITEST_SHARD_BY must be "count" or "time", not "duration")"},
      {{{"ITEST_SHARD_BY", "time"}}, "ITEST_SHARD_BY=time needs the test times of an earlier run"},
      {{{"ITEST_SHARD_BY", "time"}, {"ITEST_TIMINGS", path("none.xml")}},
       "cannot read the file that ITEST_TIMINGS names (\"" + path("none.xml") + "\"): "},
      {{{"ITEST_SHARD_BY", "time"}, {"ITEST_TIMINGS", path("notes.txt")}},
       "cannot take test times from the file that ITEST_TIMINGS names (\"" + path("notes.txt") +
           "\"): it is no JUnit report"},
  };
  for (const Case& c : cases) {
    RunOptions options;
    // The shard is needed for the two file cases: without it they would return "" before reading
    // anything.
    options.shard = Shard{1, 2};
    const std::string error = apply_shard_balance(environment_of(c.settings), options, no_history);
    // rfind with position 0 can match only at the very start, so this is a "starts with" check.
    EXPECT_EQ(error.rfind(c.error_start, 0), 0u) << error;
  }
}

}  // namespace
}  // namespace runner
