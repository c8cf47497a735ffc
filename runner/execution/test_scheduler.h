// Which waiting test may start now, given the groups and thread slots of the tests running:
// a group may have a cap on how many of its tests run at once, and a heavy test counts as
// several of the run's threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runner/core/descriptor.h"

namespace runner {

// How many tests of a group may run at once, by group name; a group not named is not capped.
using GroupLimits = std::map<std::string, std::uint32_t, std::less<>>;

// What a test needs to start: a place in its group (none without a group) and its slots.
struct TestDemand {
  std::string_view group;
  std::uint32_t slots = 1;
};

// The demand of each test, by its place in the run.
std::vector<TestDemand> demands_of(std::span<const TestDescriptor* const> tests);

// The threads and group places the running tests hold.
class Occupancy {
 public:
  Occupancy(std::size_t threads, const GroupLimits& limits) : threads_(threads), limits_(limits) {}

  // Whether a test with this demand may start now. A test asking for more slots than the run has
  // threads takes them all: it waits until nothing runs and runs alone.
  bool fits(const TestDemand& demand) const;
  void take(const TestDemand& demand);
  void release(const TestDemand& demand);

  bool full() const { return used_slots_ >= threads_; }

 private:
  std::size_t slots_of(const TestDemand& demand) const;

  std::size_t threads_;
  const GroupLimits& limits_;
  std::size_t used_slots_ = 0;
  std::map<std::string_view, std::uint32_t, std::less<>> running_in_group_;
};

// The tests not started yet, in run order: a test passed over because it did not fit waits
// ahead of every later one.
class WaitingTests {
 public:
  // The demand of each test, by its index in the run.
  explicit WaitingTests(std::vector<TestDemand> demands) : demands_(std::move(demands)) {}

  bool empty() const { return passed_over_.empty() && next_ == demands_.size(); }
  // How many tests have not started.
  std::size_t count() const { return passed_over_.size() + (demands_.size() - next_); }
  const TestDemand& demand(std::size_t index) const { return demands_[index]; }

  // The index of the test to start now, taken off the list: the next in order when it fits,
  // else the first later one that does, so that no thread idles while a test could run. None
  // when nothing fits.
  std::optional<std::size_t> take_startable(const Occupancy& occupancy);

 private:
  std::vector<TestDemand> demands_;
  // Tests that did not fit when their turn came, in order; all come before `next_`.
  std::vector<std::size_t> passed_over_;
  std::size_t next_ = 0;
};

}  // namespace runner
