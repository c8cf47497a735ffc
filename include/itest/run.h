// Running the tests. Link itest::main to get a `main` that calls
// run_registered_tests(); or call it from a `main` of your own.
//
// Each reads the process's command line itself (see --help) and returns
// when every selected test passed, after --help and after a listing;
// otherwise it ends the process with exit status 101.
#pragma once

#include <span>

#include "itest/descriptor.h"

namespace itest {

// Runs the tests registered with itest::test() and itest::benchmark(),
// sorted by name. A name registered twice ends the process with status 101
// and an error naming both places, before any test runs.
void run_registered_tests();

// Runs a constant table of records instead, in the table's order.
void run_registered_tests(std::span<const TestDescriptor* const> tests);

}  // namespace itest
