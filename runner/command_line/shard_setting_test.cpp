/*
 * Runs read_shard over two tables of settings held in maps, one of accepted and one of refused
 * combinations. Accepted ones must give the expected index and total with no error; refused ones
 * must give no shard and an error that begins with the setting at fault.
 */
#include "runner/command_line/shard_setting.h"
#include "runner/test_support.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace runner {
namespace {

using Settings = std::map<std::string, std::string>;

using testing_support::environment_of;

TEST(ReadShard, ReadsTheEngineSettingsAndOurOwn) {
  struct Case {
    Settings settings;
    // Holds the zero-based form that the program uses, so "1/3" from our own setting is expected
    // as {0, 3}.
    std::optional<std::pair<std::size_t, std::size_t>> shard;  // index, total
  };
  // Both kinds of setting are tried with the first, the last and the single shard, where a mistake
  // between counting from 0 and from 1 would show.
  const std::vector<Case> cases = {
      {{}, std::nullopt},
      {{{"TEST_TOTAL_SHARDS", "3"}, {"TEST_SHARD_INDEX", "0"}}, std::pair{0, 3}},
      {{{"TEST_TOTAL_SHARDS", "3"}, {"TEST_SHARD_INDEX", "2"}}, std::pair{2, 3}},
      {{{"TEST_TOTAL_SHARDS", "1"}, {"TEST_SHARD_INDEX", "0"}}, std::pair{0, 1}},
      {{{"ITEST_SHARD", "1/3"}}, std::pair{0, 3}},
      {{{"ITEST_SHARD", "3/3"}}, std::pair{2, 3}},
      {{{"ITEST_SHARD", "1/1"}}, std::pair{0, 1}},
  };
  for (const Case& c : cases) {
    const ShardChoice choice = read_shard(environment_of(c.settings));
    EXPECT_EQ(choice.error, "");
    // Comparing has_value() on both sides also catches a shard that nobody asked for. It is fatal
    // because the lines below dereference the result, so a mismatch here skips the remaining
    // cases.
    ASSERT_EQ(choice.shard.has_value(), c.shard.has_value());
    if (c.shard) {
      EXPECT_EQ(choice.shard->index, c.shard->first);
      EXPECT_EQ(choice.shard->total, c.shard->second);
    }
  }
}

TEST(ReadShard, RefusesInconsistentValuesNamingTheSetting) {
  struct Case {
    Settings settings;
    std::string error_start;
  };
  // Several refused values are just past an edge: index 3 of 3, "0/3" and "4/3". The twenty-digit
  // total does not fit in 64 bits. In the last case both kinds name the same shard, 0 of 3, and
  // are refused all the same, since agreement is not examined.
  const std::vector<Case> cases = {
      {{{"TEST_TOTAL_SHARDS", "3"}, {"TEST_SHARD_INDEX", "3"}},
       "TEST_SHARD_INDEX must be a whole number below TEST_TOTAL_SHARDS (3), not \"3\""},
      {{{"TEST_TOTAL_SHARDS", "3"}, {"TEST_SHARD_INDEX", "-1"}}, "TEST_SHARD_INDEX must be"},
      {{{"TEST_TOTAL_SHARDS", "3"}, {"TEST_SHARD_INDEX", "+1"}}, "TEST_SHARD_INDEX must be"},
      {{{"TEST_TOTAL_SHARDS", "3"}, {"TEST_SHARD_INDEX", " 1"}}, "TEST_SHARD_INDEX must be"},
      {{{"TEST_TOTAL_SHARDS", "3"}, {"TEST_SHARD_INDEX", ""}}, "TEST_SHARD_INDEX must be"},
      {{{"TEST_TOTAL_SHARDS", "0"}, {"TEST_SHARD_INDEX", "0"}},
       "TEST_TOTAL_SHARDS must be a whole number of at least 1, not \"0\""},
      {{{"TEST_TOTAL_SHARDS", "three"}, {"TEST_SHARD_INDEX", "0"}}, "TEST_TOTAL_SHARDS must be"},
      {{{"TEST_TOTAL_SHARDS", "99999999999999999999"}, {"TEST_SHARD_INDEX", "0"}},
       "TEST_TOTAL_SHARDS must be"},
      {{{"TEST_TOTAL_SHARDS", "3"}}, "TEST_SHARD_INDEX is not set but TEST_TOTAL_SHARDS is"},
      {{{"TEST_SHARD_INDEX", "0"}}, "TEST_TOTAL_SHARDS is not set but TEST_SHARD_INDEX is"},
      {{{"ITEST_SHARD", "0/3"}}, "ITEST_SHARD must be INDEX/TOTAL with 1 <= INDEX <= TOTAL, not \"0/3\""},
      {{{"ITEST_SHARD", "4/3"}}, "ITEST_SHARD must be"},
      {{{"ITEST_SHARD", "1/0"}}, "ITEST_SHARD must be"},
      {{{"ITEST_SHARD", "3"}}, "ITEST_SHARD must be"},
      {{{"ITEST_SHARD", "1/3/5"}}, "ITEST_SHARD must be"},
      {{{"ITEST_SHARD", "1/3"}, {"TEST_TOTAL_SHARDS", "3"}, {"TEST_SHARD_INDEX", "0"}},
       "ITEST_SHARD and the test engine's TEST_TOTAL_SHARDS/TEST_SHARD_INDEX are both set"},
  };
  for (const Case& c : cases) {
    const ShardChoice choice = read_shard(environment_of(c.settings));
    // The expected text is printed to tell which case of the loop failed.
    EXPECT_FALSE(choice.shard.has_value()) << c.error_start;
    // Just the start is compared, so the shorter entries check which setting is blamed and leave
    // the rest of the wording open.
    EXPECT_EQ(choice.error.rfind(c.error_start, 0), 0u) << choice.error;
  }
}

}  // namespace
}  // namespace runner
