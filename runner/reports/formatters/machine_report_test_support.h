// Shared helpers of the report tests.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/output_stream.h"
#include "runner/core/descriptor.h"
#include "runner/golden_files.h"
#include "runner/test_support.h"

namespace runner::testing {

// Keeps every write apart, so tests can see how a report split its output,
// and can be told to fail one write the way a closed pipe would.
class RecordingStream final : public platform::OutputStream {
 public:
  std::error_code write(std::string_view bytes) override {
    if (fail_at_write && writes.size() == *fail_at_write) return std::make_error_code(std::errc::broken_pipe);
    writes.emplace_back(bytes);
    return {};
  }
  std::string text() const {
    std::string all;
    for (const std::string& piece : writes) all += piece;
    return all;
  }

  std::vector<std::string> writes;
  std::optional<std::size_t> fail_at_write;
};

using testing_support::benchmark_named;
using testing_support::ignored_outcome;
using testing_support::ignored_test;
using testing_support::test_named;

// Compares a whole report with runner/reports/formatters/testdata/{name}.
inline void expect_matches_file(const std::string& actual, const std::string& name) {
  golden_files::expect_matches(actual, "runner/reports/formatters/testdata/" + name);
}

}  // namespace runner::testing
