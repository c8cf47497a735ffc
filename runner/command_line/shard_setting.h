// Which share of the selected tests this process runs, as the settings say
// (the selection keeps the share, see selection/sharding.h).
#pragma once

#include <optional>
#include <string>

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

}  // namespace runner
