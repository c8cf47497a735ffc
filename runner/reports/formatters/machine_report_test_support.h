// Shared helpers of the JSON and JUnit report tests.
#pragma once

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/output_stream.h"
#include "runner/core/descriptor.h"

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

inline TestDescriptor test_named(std::string_view name, TestKind kind = TestKind::Integration) {
  TestDescriptor test;
  test.name = name;
  test.kind = kind;
  return test;
}

// An expected-output file under runner/reports/formatters/testdata, byte for byte.
inline std::string expected_file(const std::string& name) {
  std::ifstream in(std::string(ITEST_SOURCE_DIR) + "/runner/reports/formatters/testdata/" + name,
                   std::ios::binary);
  if (!in) return "<missing expected file " + name + ">";
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace runner::testing
