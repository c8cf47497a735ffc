// The runner's static entry: the program's main hands it the registry.
#pragma once

#include <span>

#include "runner/core/descriptor.h"

namespace runner {

// Reads the process command line itself, copies the descriptors and runs,
// lists or shows help. Returns the exit status: 0 when every selected test
// passed (or after help or a listing), else 101. A run that left tests running
// on workers (fail-fast, a time limit on threads) ends the process with 101
// instead: returning would tear down what they may still use.
int run_tests(std::span<const TestDescriptor* const> tests);

// The same, returning only with status 0: any other status ends the process.
void run_registered_tests(std::span<const TestDescriptor* const> tests);

}  // namespace runner
