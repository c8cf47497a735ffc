/*
 * Exercises sharding through select_tests and plan_run, so filters, skips and shuffling are
 * covered together with the split. The tests build a registry from plain names, plan a run for
 * each shard index and compare the resulting names. Selections point into the registry, which
 * therefore has to stay alive while they are read.
 */
#include "runner/selection/sharding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "runner/selection/selection.h"
#include "runner/test_support.h"

namespace runner {
namespace {

using Names = std::vector<std::string>;

// The descriptors refer to the characters of the given strings, so passing a temporary list would
// leave their names dangling.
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

Names names_of(const TestRecords& entries) {
  Names names;
  for (const TestDescriptor* entry : entries) names.emplace_back(entry->name);
  return names;
}

Names names_of(const Selection& selected) {
  return names_of(selected.tests);
}

// The skipped name sits in the middle so that numbering before the skip would show: t4 has
// registry index 4 but selected position 3, which puts it in shard 1 of 2, not shard 0.
const Names kSeven = {"t0", "t1", "t2", "skip_me", "t4", "t5", "t6"};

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
    // A multiset keeps duplicates, so a test that landed in two shards would make the comparison
    // fail.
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
      // Each shard holds ten tests, so a shuffle could in principle return the original order;
      // fixed seeds keep the outcome the same on every run.
      EXPECT_NE(shuffled, unshuffled) << "seed " << seed;
      std::sort(shuffled.begin(), shuffled.end());
      Names sorted = unshuffled;
      // Registration order is not string order, since "test_12" sorts before "test_3", so the
      // baseline needs sorting too.
      std::sort(sorted.begin(), sorted.end());
      EXPECT_EQ(shuffled, sorted) << "seed " << seed;
    }
  }
}

// Balanced by time, a shard still runs its tests in their order, and every test runs once.
TEST(ShardSelection, ShardsByTimeSplitTheSelectionAndKeepItsOrder) {
  // The records hold views of the names, which must outlive them.
  const Names names = {"slow", "a", "b", "c", "d", "unrecorded"};
  const auto registry = registry_of(names);
  const auto seconds = std::make_shared<const RecordedSeconds>(
      RecordedSeconds{{"slow", 8}, {"a", 2}, {"b", 3}, {"c", 2}, {"d", 1}});
  // The median record is 2, which "unrecorded" takes. Dealt longest first, slow (8) goes to shard
  // 0, then b, a, c and unrecorded bring shard 1 to 3, 5, 7 and 9; d (1) then goes to shard 0, and
  // both end at 9.
  const std::vector<Names> expected = {{"slow", "d"}, {"a", "b", "c", "unrecorded"}};
  for (std::size_t index = 0; index < 2; ++index) {
    RunOptions o;
    o.shard = Shard{index, 2, seconds};
    EXPECT_EQ(names_of(select_tests(o, registry)), expected[index]) << index;
  }
}

}  // namespace
}  // namespace runner
