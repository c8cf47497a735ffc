// The runner's static entry: the program's main hands it the registry.
#pragma once

#include <span>

#include "runner/core/descriptor.h"

namespace runner {

// Reads the process command line itself, copies the descriptors and runs,
// lists or shows help. Returns when every selected test passed (or after help
// or a listing); otherwise ends the process with exit status 101.
void run_registered_tests(std::span<const TestDescriptor* const> tests);

}  // namespace runner
