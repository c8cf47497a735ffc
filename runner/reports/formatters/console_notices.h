// Texts both console reports print the same way.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "runner/core/descriptor.h"

namespace runner {

// "\nrunning 3 tests (shuffle seed: 42)\n".
std::string run_header(std::uint64_t test_count, std::optional<std::uint64_t> shuffle_seed);

// "test {name} has been running for over 60 seconds\n".
std::string still_running_notice(const TestDescriptor& test);

// "{name}: {kind}\n".
std::string listed_line(const TestDescriptor& test, std::string_view kind);

}  // namespace runner
