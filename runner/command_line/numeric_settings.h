// The environment settings that hold numbers. A value that cannot be read is
// a fatal runner error, raised as a panic of the calling (main) thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "runner/core/settings.h"

namespace runner {

// The shuffle seed setting; nothing when it is unset.
std::optional<std::uint64_t> shuffle_seed_from_setting(const Environment& env);

// The thread count setting, a positive integer; nothing when it is unset.
std::optional<std::size_t> thread_count_from_setting(const Environment& env);

}  // namespace runner
