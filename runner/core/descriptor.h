// The runner works on the public test records under its own names.
#pragma once

#include "itest/descriptor.h"

namespace runner {

using itest::BenchmarkFunction;
using itest::BenchTimer;
using itest::DeathExpectation;
using itest::PanicExpectation;
using itest::RunFunction;
using itest::TestDescriptor;
using itest::TestFunction;
using itest::TestKind;
using itest::TestResult;

}  // namespace runner
