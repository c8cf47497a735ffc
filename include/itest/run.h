// Running the tests. Link itest::main to get a `main` that returns
// itest::run(argc, argv); or call it from a `main` of your own.
//
// Each reads the process's command line itself (see --help): the same way on
// every platform and in the child processes of an isolated run, so pass it the
// `argc` and `argv` that `main` received.
#pragma once

#include <span>

#include "itest/descriptor.h"

namespace itest {

// Runs the tests registered with itest::test() and itest::benchmark(), sorted
// by name, and returns the exit status: 0 when every selected test passed
// (and after --help and a listing), else 101, so that a global tear-down after
// it runs. A name registered twice is an error (status 101) before any test
// runs. After --fail-fast or a time limit on threads left a test running, the
// process ends with 101 instead of returning: a tear-down would pull what that
// test uses from under it.
int run(int argc, char** argv);

// Runs a constant table of records instead, in the table's order.
int run(int argc, char** argv, std::span<const TestDescriptor* const> tests);

// As run(), but returns only with status 0: any other status ends the process.
void run_registered_tests();
void run_registered_tests(std::span<const TestDescriptor* const> tests);

}  // namespace itest
