// The record a child process of an isolated run leaves for its parent: how
// the one test it ran ended. The test's output does not travel here: the
// parent collects it from the child's merged standard output and error, so
// it keeps what was printed even when the child dies.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "runner/core/events.h"

namespace runner {

struct ChildRecord {
  TestOutcome outcome;
  std::optional<Duration> exec_time;
  // The child's output gave the hint on backtraces.
  bool backtrace_hint_shown = false;
};

std::string encode_child_record(const ChildRecord& record);

// Nothing when the bytes are not one whole record (the child died while writing it).
std::optional<ChildRecord> decode_child_record(std::string_view bytes);

}  // namespace runner
