// The environment settings that hold numbers. A value that cannot be read is
// refused (refuse_setting): an `error:` line and status 101 before any test runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "runner/core/settings.h"

namespace runner {

// The shuffle seed setting; nothing when it is unset.
std::optional<std::uint64_t> shuffle_seed_from_setting(const Environment& env);

// More workers than this is a mistake, not a run: each takes a stack and the system's threads.
inline constexpr std::uint64_t kMaxTestThreads = 1024;
// A worker's stack is reserved memory: beyond a gibibyte a few workers exhaust the address space.
inline constexpr std::uint64_t kMaxStackSize = std::uint64_t{1} << 30;

// The thread count setting, a positive integer up to kMaxTestThreads; nothing when it is unset.
std::optional<std::size_t> thread_count_from_setting(const Environment& env);

// The worker stack size setting in bytes (0: the system's default), from platform's
// kMinimumStackSize to kMaxStackSize; nothing when it is unset.
std::optional<std::size_t> stack_size_from_setting(const Environment& env);

}  // namespace runner
