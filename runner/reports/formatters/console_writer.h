// The two primitives every console report is written with. The terminal is
// unbuffered, so each piece is visible as soon as it is written: in
// single-thread mode a test's heading shows while the test runs.
#pragma once

#include <string_view>

#include "platform/output_stream.h"
#include "runner/core/events.h"

namespace runner {

// Indexes of the eight-colour terminal palette.
enum class Color : int { Red = 1, Green = 2, Yellow = 3, Cyan = 6 };

class ConsoleWriter {
 public:
  ConsoleWriter(platform::Terminal& out, bool use_color) : out_(out), use_color_(use_color) {}

  IoError plain(std::string_view text) { return out_.write(text); }
  IoError colored(std::string_view text, Color color);

 private:
  platform::Terminal& out_;
  bool use_color_;
};

}  // namespace runner
