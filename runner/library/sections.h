// The passes through a test body that has sections (itest/section.h).
#pragma once

#include <string>

#include "itest/test_result.h"

namespace runner {

using itest::TestResult;

// Runs `call` once for each leaf section that the body reaches, one after the other, until a
// pass fails or every section has run; a body without sections runs once.
TestResult run_each_section_path(TestResult (*call)(void* body), void* body);

template <class Call>
TestResult run_each_section_path(Call& call) {
  return run_each_section_path([](void* body) -> TestResult { return (*static_cast<Call*>(body))(); }, &call);
}

// "\n  in section: {outer} / {inner}" for the sections that the calling thread's body is in,
// or, between them, the last it entered on this pass; else nothing.
std::string section_path_line();

}  // namespace runner
