/*
 * Books thread slots and group places for running tests and picks the next waiting test that fits.
 * take_startable only reads the occupancy, so the caller must pass the chosen demand to take
 * before asking again, and to release when the test ends. Nothing here locks, so threads sharing
 * these objects need a lock around them.
 */
#include "runner/execution/test_scheduler.h"

#include <algorithm>

namespace runner {

std::vector<TestDemand> demands_of(std::span<const TestDescriptor* const> tests) {
  std::vector<TestDemand> demands;
  demands.reserve(tests.size());
  for (const TestDescriptor* test : tests) demands.push_back({test->group, test->slots});
  return demands;
}

std::size_t Occupancy::slots_of(const TestDemand& demand) const {
  // Clipped so that a heavy test can start at all: 8 slots on 4 threads count as 4, which fits
  // only when no slot is used.
  return std::min<std::size_t>(demand.slots, threads_);
}

bool Occupancy::fits(const TestDemand& demand) const {
  if (used_slots_ + slots_of(demand) > threads_) return false;
  if (demand.group.empty()) return true;
  const auto limit = limits_.find(demand.group);
  if (limit == limits_.end()) return true;
  const auto running = running_in_group_.find(demand.group);
  return running == running_in_group_.end() || running->second < limit->second;
}

void Occupancy::take(const TestDemand& demand) {
  used_slots_ += slots_of(demand);
  if (!demand.group.empty()) ++running_in_group_[demand.group];
}

void Occupancy::release(const TestDemand& demand) {
  used_slots_ -= slots_of(demand);
  if (demand.group.empty()) return;
  const auto running = running_in_group_.find(demand.group);
  // Relies on an earlier take of the same demand, which made the entry.
  if (--running->second == 0) running_in_group_.erase(running);
}

std::optional<std::size_t> WaitingTests::take_startable(const Occupancy& occupancy) {
  if (occupancy.full()) return std::nullopt;
  const auto earlier = std::find_if(passed_over_.begin(), passed_over_.end(),
                                    [&](std::size_t index) { return occupancy.fits(demands_[index]); });
  if (earlier != passed_over_.end()) {
    const std::size_t index = *earlier;
    passed_over_.erase(earlier);
    return index;
  }
  while (next_ < demands_.size()) {
    // Advanced before the check, so an index is either returned or moved to passed_over_, and that
    // list stays ascending.
    const std::size_t index = next_++;
    if (occupancy.fits(demands_[index])) return index;
    passed_over_.push_back(index);
  }
  return std::nullopt;
}

}  // namespace runner
