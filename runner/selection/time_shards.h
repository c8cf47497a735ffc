// Shards balanced by time: the tests are dealt out longest first, each to the
// shard with the least time so far, so that the shards end together instead of
// waiting on the one that drew the slow tests.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace runner {

// The shard (0-based, below `total`) of each test, from the seconds each took
// before; a test with no record counts as the median of the recorded ones (as
// 1 s when none is recorded). Ties go to the earlier test and the lower shard,
// so every shard process computes the same split from the same records.
std::vector<std::size_t> shards_by_time(std::span<const std::optional<double>> seconds, std::size_t total);

}  // namespace runner
