// The tests registered with itest::test() and itest::benchmark(), gathered
// from every translation unit while the program starts.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "runner/core/descriptor.h"

namespace runner {

// The registered tests sorted by name, or the message that refuses a name
// registered more than once (naming the first two places it was registered).
std::variant<std::vector<const TestDescriptor*>, std::string> sorted_registry();

}  // namespace runner
