// Sharding: one of several processes (on one machine or many) runs its share
// of the selected tests, so that every test runs in exactly one shard and a
// shard's set depends neither on the shuffle seed nor on the thread count.
// By count, the k-th selected test, in registration order, goes to shard
// k mod total; with recorded times, the shards are balanced by time (see
// time_shards.h). Either way a shard keeps its tests in their order.
#pragma once

#include <vector>

#include "runner/core/descriptor.h"
#include "runner/core/run_options.h"

namespace runner {

// Keeps the entries of `selected` that fall to `shard`, in their order.
void keep_shard(const Shard& shard, std::vector<const TestDescriptor*>& selected);

}  // namespace runner
