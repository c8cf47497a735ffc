// The tests registered with itest::test() and itest::benchmark(), gathered
// from every translation unit while the program starts.
#pragma once

#include <span>
#include <string>
#include <variant>
#include <vector>

#include "runner/core/descriptor.h"

namespace runner {

// The registered tests sorted by name, or the message that refuses a name
// registered more than once (naming the first two places it was registered).
std::variant<std::vector<const TestDescriptor*>, std::string> sorted_registry();

// The text of an error line for the first test whose name holds a NUL or whose time limit or
// reruns lie outside the bounds of the run's settings (naming it and its place), else "".
std::string refused_registration(std::span<const TestDescriptor* const> tests);

}  // namespace runner
