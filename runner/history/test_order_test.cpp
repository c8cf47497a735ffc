#include "runner/history/test_order.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace runner::history {
namespace {

using Names = std::vector<std::string>;
using std::chrono::milliseconds;

// Records that view their names, and the plan that points to them: the names and the records
// must outlive the plan.
struct Planned {
  std::vector<TestDescriptor> records;
  PlannedTests tests;
};

Planned tests_named(const Names& names) {
  Planned planned;
  planned.records.reserve(names.size());
  for (const std::string& name : names) {
    TestDescriptor test;
    test.name = name;
    planned.records.push_back(test);
  }
  for (const TestDescriptor& record : planned.records) planned.tests.push_back(&record);
  return planned;
}

Names names_of(const PlannedTests& tests) {
  Names names;
  for (const TestDescriptor* test : tests) names.emplace_back(test->name);
  return names;
}

// A name in both lists would end as passed, because the passed ones are written last. The
// one-millisecond duration only fills the record: the functions tested with this map look at the
// failure flag alone.
std::map<std::string, LatestResult> failures(const Names& failed, const Names& passed = {}) {
  std::map<std::string, LatestResult> latest;
  for (const std::string& name : failed) latest[name] = {true, milliseconds(1)};
  for (const std::string& name : passed) latest[name] = {false, milliseconds(1)};
  return latest;
}

TEST(FailedFirst, MovesLastFailuresToTheFrontKeepingBothPartsInOrder) {
  struct Case {
    const char* what;
    Names planned;
    std::map<std::string, LatestResult> latest;
    Names expected;
  };
  const std::vector<Case> cases = {
      {"no history", {"a", "b", "c"}, {}, {"a", "b", "c"}},
      {"nothing failed", {"a", "b", "c"}, failures({}, {"a", "b", "c"}), {"a", "b", "c"}},
      {"one failure at the end", {"a", "b", "c"}, failures({"c"}, {"a", "b"}), {"c", "a", "b"}},
      {"failures keep their order",
       {"a", "b", "c", "d", "e"},
       failures({"d", "b"}, {"a"}),
       {"b", "d", "a", "c", "e"}},
      {"a failure not in this shard", {"a", "b"}, failures({"z", "b"}), {"b", "a"}},
      {"everything failed", {"c", "a", "b"}, failures({"a", "b", "c"}), {"c", "a", "b"}},
  };
  for (const Case& c : cases) {
    auto planned = tests_named(c.planned);
    order_failed_first(planned.tests, c.latest);
    EXPECT_EQ(names_of(planned.tests), c.expected) << c.what;
  }
}

TEST(SlowFirst, LongestFirstUnknownAsTheMedianTiesInPlannedOrder) {
  struct Case {
    const char* what;
    Names planned;
    std::map<std::string, Duration> durations;
    Names expected;
  };
  const std::vector<Case> cases = {
      {"no durations", {"a", "b", "c"}, {}, {"a", "b", "c"}},
      {"all known",
       {"a", "b", "c"},
       {{"a", milliseconds(1)}, {"b", milliseconds(30)}, {"c", milliseconds(20)}},
       {"b", "c", "a"}},
      {"ties keep the planned order",
       {"a", "b", "c"},
       {{"a", milliseconds(5)}, {"b", milliseconds(9)}, {"c", milliseconds(5)}},
       {"b", "a", "c"}},
      // Median of 1, 10, 100 is 10: the unknown test ties with b and comes after it.
      {"unknown counts as the median",
       {"x", "a", "b", "c"},
       {{"a", milliseconds(1)}, {"b", milliseconds(10)}, {"c", milliseconds(100)}},
       {"c", "x", "b", "a"}},
      {"durations of other tests do not move the median",
       {"x", "a", "b"},
       {{"a", milliseconds(2)}, {"b", milliseconds(8)}, {"elsewhere", milliseconds(1000)}},
       {"b", "x", "a"}},
  };
  for (const Case& c : cases) {
    auto planned = tests_named(c.planned);
    order_slow_first(planned.tests, c.durations);
    EXPECT_EQ(names_of(planned.tests), c.expected) << c.what;
  }
}

TEST(OnlyFailed, KeepsTheLastFailuresAloneAndCountsTheRest) {
  struct Case {
    const char* what;
    Names planned;
    std::map<std::string, LatestResult> latest;
    Names expected;
  };
  const std::vector<Case> cases = {
      {"no history", {"a", "b"}, {}, {}},
      {"nothing failed", {"a", "b"}, failures({}, {"a", "b"}), {}},
      {"some failed", {"a", "b", "c", "d"}, failures({"d", "b"}, {"a"}), {"b", "d"}},
  };
  for (const Case& c : cases) {
    auto planned = tests_named(c.planned);
    const std::size_t dropped = keep_only_failed(planned.tests, c.latest);
    EXPECT_EQ(names_of(planned.tests), c.expected) << c.what;
    EXPECT_EQ(dropped, c.planned.size() - c.expected.size()) << c.what;
  }
}

TEST(RecordedDurations, OnlyTestsWithADuration) {
  // The failed test is the one without a duration, and it is left out for that reason alone: the
  // failure flag plays no part.
  std::map<std::string, LatestResult> latest = {{"a", {false, milliseconds(3)}}, {"b", {true, std::nullopt}}};
  EXPECT_EQ(recorded_durations(latest), (std::map<std::string, Duration>{{"a", milliseconds(3)}}));
}

}  // namespace
}  // namespace runner::history
