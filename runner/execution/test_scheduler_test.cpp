/*
 * Exercises the choice of the next test to start, without running any test or thread. The table
 * test sets up an occupancy by hand and looks at one pick; the later tests play a whole run,
 * alternating `start_what_fits` with `release` calls that stand for tests ending. The demands are
 * taken and released by the tests themselves, since a pick does not change the occupancy.
 */
#include "runner/execution/test_scheduler.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace runner {
namespace {

// The defaults: no group and one slot, so only the number of free threads can hold it back.
const TestDemand kPlain{};
const TestDemand kDatabase{"database", 1};
const TestDemand kNetwork{"network", 1};

TestDemand heavy(std::uint32_t slots) {
  return {"", slots};
}

// The first pick from `waiting` with `running` already started.
TEST(TestScheduler, PicksTheNextTestThatFitsWhatIsRunning) {
  // Declared before the occupancy, which keeps a reference to it and must not outlive it.
  const GroupLimits limits{{"database", 1}, {"network", 2}};
  const struct {
    std::string name;
    std::size_t threads;
    std::vector<TestDemand> running;
    std::vector<TestDemand> waiting;
    // An index into `waiting`, not into `running`; no value means that nothing may start.
    std::optional<std::size_t> picked;
  } cases[] = {
      {"nothing constrained: the next in order", 4, {kPlain}, {kPlain, kDatabase}, 0},
      {"group at its cap: the first later test that fits",
       4,
       {kDatabase},
       {kDatabase, kDatabase, kPlain, kPlain},
       2},
      {"group below its cap", 4, {kNetwork}, {kNetwork}, 0},
      {"group at its cap of 2", 4, {kNetwork, kNetwork}, {kNetwork, kDatabase}, 1},
      {"a group without a cap is not held back", 4, {{"cache", 1}, {"cache", 1}}, {{"cache", 1}}, 0},
      {"another group's cap does not hold it back", 4, {kDatabase}, {kNetwork}, 0},
      {"every thread busy", 2, {kPlain, kPlain}, {kPlain}, std::nullopt},
      {"a heavy test's slots count as threads", 4, {heavy(3)}, {kPlain, heavy(2)}, 0},
      {"a heavy test waits for its slots; a light one starts", 4, {kPlain, kPlain}, {heavy(3), kPlain}, 1},
      {"a heavy test starts on exactly its free slots", 4, {kPlain, kPlain}, {heavy(2)}, 0},
      {"more slots than threads: waits while anything runs", 4, {kPlain}, {heavy(9)}, std::nullopt},
      {"more slots than threads: runs alone", 4, {}, {heavy(9)}, 0},
      {"nothing fits", 4, {kDatabase, heavy(2)}, {kDatabase, heavy(2)}, std::nullopt},
      {"nothing waits", 4, {}, {}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Occupancy occupancy(c.threads, limits);
    for (const TestDemand& demand : c.running) {
      // Guards the table itself: a `running` list that could not have been started together fails
      // here instead of giving a meaningless pick.
      ASSERT_TRUE(occupancy.fits(demand));
      occupancy.take(demand);
    }
    WaitingTests waiting(c.waiting);
    EXPECT_EQ(waiting.take_startable(occupancy), c.picked);
  }
}

// Starts whatever fits, as the run loop does after each completion.
std::vector<std::size_t> start_what_fits(WaitingTests& waiting, Occupancy& occupancy) {
  std::vector<std::size_t> started;
  // Taking the demand inside the loop matters, because the next pick must see the slots and group
  // place just used. The loop ends when the threads are full or nothing left fits.
  while (const std::optional<std::size_t> index = waiting.take_startable(occupancy)) {
    occupancy.take(waiting.demand(*index));
    started.push_back(*index);
  }
  return started;
}

TEST(TestScheduler, TestsPassedOverStartBeforeLaterOnesOnceTheyFit) {
  const GroupLimits limits{{"database", 1}};
  Occupancy occupancy(3, limits);
  WaitingTests waiting({kDatabase, kDatabase, kPlain, kDatabase, kPlain, kPlain});
  // Test 0 fills the database cap, 1 and 3 are passed over, and 2 and 4 take the other two
  // threads.
  EXPECT_EQ(start_what_fits(waiting, occupancy), (std::vector<std::size_t>{0, 2, 4}));
  // Two passed over (1 and 3) plus one not yet looked at (5).
  EXPECT_EQ(waiting.count(), 3u);
  // The database test ends: the next database test in order takes its place.
  occupancy.release(kDatabase);
  EXPECT_EQ(start_what_fits(waiting, occupancy), (std::vector<std::size_t>{1}));
  // A plain test ends: the last database test still waits for its group, the plain one starts.
  occupancy.release(kPlain);
  EXPECT_EQ(start_what_fits(waiting, occupancy), (std::vector<std::size_t>{5}));
  occupancy.release(kDatabase);
  // Test 3 was passed over in the first round and starts last, since the cap of 1 held it back
  // until test 1 ended.
  EXPECT_EQ(start_what_fits(waiting, occupancy), (std::vector<std::size_t>{3}));
  EXPECT_TRUE(waiting.empty());
}

TEST(TestScheduler, AHeavyTestPassedOverStartsWhenItsSlotsAreFree) {
  const GroupLimits limits;
  Occupancy occupancy(2, limits);
  WaitingTests waiting({kPlain, heavy(2), kPlain, kPlain});
  // After test 0 the heavy test would need 1 + 2 = 3 of 2 threads, so test 2 starts in its place.
  EXPECT_EQ(start_what_fits(waiting, occupancy), (std::vector<std::size_t>{0, 2}));
  occupancy.release(kPlain);
  // One thread free: the heavy test still waits, the light one after it starts.
  EXPECT_EQ(start_what_fits(waiting, occupancy), (std::vector<std::size_t>{3}));
  occupancy.release(kPlain);
  occupancy.release(kPlain);
  // Both releases are needed: the heavy test fits only when the used slots are back to 0.
  EXPECT_EQ(start_what_fits(waiting, occupancy), (std::vector<std::size_t>{1}));
  EXPECT_TRUE(waiting.empty());
}

}  // namespace
}  // namespace runner
