#include "runner/selection/sharding.h"

namespace runner {

void keep_shard(const Shard& shard, std::vector<TestDescriptor>& selected) {
  std::size_t kept = 0;
  for (std::size_t position = 0; position < selected.size(); ++position) {
    if (position % shard.total != shard.index) continue;
    if (kept != position) selected[kept] = std::move(selected[position]);
    ++kept;
  }
  selected.resize(kept);
}

}  // namespace runner
