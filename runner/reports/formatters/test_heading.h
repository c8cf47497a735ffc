// How the console reports name a test at the start of its line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "runner/core/descriptor.h"

namespace runner {

// Benchmarks measured in benchmark mode line up their figures: their names are
// padded on the right to the longest registered benchmark name. Tests, and
// benchmarks run once as tests, keep their names as they are.
struct NamePadding {
  std::size_t name_width = 0;
  bool benchmark_mode = false;

  bool pads(const TestDescriptor& test) const {
    return benchmark_mode && test.run.kind == RunFunction::Kind::Benchmark;
  }
  std::string shown_name(const TestDescriptor& test) const;
};

// "should panic", "compile fail", "compile" or empty; empty for ignored tests.
std::string_view mode_text(const TestDescriptor& test);

// "test {name} - {mode} ... " or "test {name} ... ".
std::string test_heading(const TestDescriptor& test, const NamePadding& padding);

}  // namespace runner
