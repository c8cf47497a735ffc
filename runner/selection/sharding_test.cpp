#include "runner/selection/sharding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "runner/selection/selection.h"
#include "runner/test_support.h"

namespace runner {
namespace {

using Names = std::vector<std::string>;
using Settings = std::map<std::string, std::string>;

Environment env_of(Settings values) {
  return [values](std::string_view name) -> std::optional<std::string> {
    auto it = values.find(std::string(name));
    if (it == values.end()) return std::nullopt;
    return it->second;
  };
}

std::vector<TestDescriptor> registry_of(const Names& names) {
  std::vector<TestDescriptor> tests;
  for (const std::string& name : names) {
    TestDescriptor d;
    d.name = name;
    d.run = RunFunction::of_test(testing_support::passing_test);
    tests.push_back(d);
  }
  return tests;
}

Names names_of(const std::vector<TestDescriptor>& entries) {
  Names names;
  for (const TestDescriptor& entry : entries) names.emplace_back(entry.name);
  return names;
}

const Names kSeven = {"t0", "t1", "t2", "skip_me", "t4", "t5", "t6"};

TEST(ReadShard, ReadsTheEngineSettingsAndOurOwn) {
  struct Case {
    Settings settings;
    std::optional<std::pair<std::size_t, std::size_t>> shard;  // index, total
  };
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
    const ShardChoice choice = read_shard(env_of(c.settings));
    EXPECT_EQ(choice.error, "");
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
    const ShardChoice choice = read_shard(env_of(c.settings));
    EXPECT_FALSE(choice.shard.has_value()) << c.error_start;
    EXPECT_EQ(choice.error.rfind(c.error_start, 0), 0u) << choice.error;
  }
}

// Each shard of a selection, for totals 1, 2, 3 and more shards than tests.
TEST(ShardSelection, EveryFilteredTestRunsInExactlyOneShard) {
  struct Case {
    std::size_t total;
    std::vector<Names> shards;
  };
  const std::vector<Case> cases = {
      {1, {{"t0", "t1", "t2", "t4", "t5", "t6"}}},
      {2, {{"t0", "t2", "t5"}, {"t1", "t4", "t6"}}},
      {3, {{"t0", "t4"}, {"t1", "t5"}, {"t2", "t6"}}},
      {8, {{"t0"}, {"t1"}, {"t2"}, {"t4"}, {"t5"}, {"t6"}, {}, {}}},
  };
  const auto registry = registry_of(kSeven);
  for (const Case& c : cases) {
    std::multiset<std::string> union_of_shards;
    for (std::size_t index = 0; index < c.total; ++index) {
      RunOptions o;
      o.name_filters = {"t", "skip"};  // the filter and the skip apply first
      o.skip_filters = {"skip_me"};
      o.shard = Shard{index, c.total};
      const Names selected = names_of(select_tests(o, registry));
      EXPECT_EQ(selected, c.shards[index]) << c.total << " shards, index " << index;
      union_of_shards.insert(selected.begin(), selected.end());
      // A run counts the other shards' tests as filtered out.
      EXPECT_EQ(plan_run(o, registry).filtered_out, kSeven.size() - selected.size());
    }
    EXPECT_EQ(union_of_shards, (std::multiset<std::string>{"t0", "t1", "t2", "t4", "t5", "t6"})) << c.total;
  }
}

TEST(ShardSelection, ShufflingReordersAShardButKeepsItsSet) {
  Names many;
  for (int i = 0; i < 30; ++i) many.push_back("test_" + std::to_string(i));
  const auto registry = registry_of(many);
  for (std::size_t index = 0; index < 3; ++index) {
    RunOptions o;
    o.shard = Shard{index, 3};
    const Names unshuffled = names_of(plan_run(o, registry).plain_tests);
    for (std::uint64_t seed : {1u, 7u, 12345u}) {
      o.shuffle_seed = seed;
      Names shuffled = names_of(plan_run(o, registry).plain_tests);
      EXPECT_NE(shuffled, unshuffled) << "seed " << seed;
      std::sort(shuffled.begin(), shuffled.end());
      Names sorted = unshuffled;
      std::sort(sorted.begin(), sorted.end());
      EXPECT_EQ(shuffled, sorted) << "seed " << seed;
    }
  }
}

}  // namespace
}  // namespace runner
