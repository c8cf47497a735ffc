// Sharding: one of several processes (on one machine or many) runs its share
// of the selected tests. The k-th selected test, in registration order, goes
// to shard k mod total, so every test runs in exactly one shard and a shard's
// set depends neither on the shuffle seed nor on the thread count.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "runner/core/descriptor.h"
#include "runner/core/run_options.h"
#include "runner/core/settings.h"

namespace runner {

struct ShardChoice {
  std::optional<Shard> shard;  // none: no sharding asked for
  std::string error;           // when not empty: the text of the `error:` line
};

// Reads the test engine's TEST_TOTAL_SHARDS and TEST_SHARD_INDEX (0-based), or
// our ITEST_SHARD=INDEX/TOTAL (1-based, as CI systems number their jobs). Both
// kinds at once, one of the engine's pair alone, values that are not numbers,
// a total of 0 and an index out of range are errors.
ShardChoice read_shard(const Environment& env);

// Keeps the entries of `selected` that fall to `shard`, in their order.
void keep_shard(const Shard& shard, std::vector<TestDescriptor>& selected);

}  // namespace runner
