/*
 * Gives each position of the selection a shard number, by position or by recorded time, then
 * compacts the caller's vector in place to this shard's entries. The numbering sees the whole
 * selection, so separate processes split it consistently only if they pass the same tests in the
 * same order.
 */
#include "runner/selection/sharding.h"

#include "runner/selection/time_shards.h"

namespace runner {
namespace {

std::vector<std::size_t> shards_by_count(std::size_t tests, std::size_t total) {
  std::vector<std::size_t> shard(tests);
  // With a total of 3, positions 0 to 4 get 0, 1, 2, 0, 1; a total of 0 would divide by zero.
  for (std::size_t position = 0; position < tests; ++position) shard[position] = position % total;
  return shard;
}

std::vector<std::size_t> shards_by_recorded_time(const RecordedSeconds& recorded,
                                                 const std::vector<const TestDescriptor*>& selected,
                                                 std::size_t total) {
  std::vector<std::optional<double>> seconds(selected.size());
  for (std::size_t position = 0; position < selected.size(); ++position) {
    if (const auto found = recorded.find(selected[position]->name); found != recorded.end()) {
      seconds[position] = found->second;
    }
  }
  return shards_by_time(seconds, total);
}

}  // namespace

void keep_shard(const Shard& shard, std::vector<const TestDescriptor*>& selected) {
  const std::vector<std::size_t> shard_of =
      shard.recorded_seconds ? shards_by_recorded_time(*shard.recorded_seconds, selected, shard.total)
                             : shards_by_count(selected.size(), shard.total);
  std::size_t kept = 0;
  for (std::size_t position = 0; position < selected.size(); ++position) {
    if (shard_of[position] != shard.index) continue;
    // The write index never passes the read index, so no unread entry is overwritten.
    if (kept != position) selected[kept] = selected[position];
    ++kept;
  }
  selected.resize(kept);
}

}  // namespace runner
