// Whether the console reports colour their words.
#pragma once

#include "runner/core/run_options.h"

namespace runner {

// `always` and `never` decide by themselves; `auto` colours only output that
// reaches a terminal directly, not output that tests may interleave with
// their own (no capture).
bool decide_use_color(ColorChoice choice, bool no_capture, bool stdout_is_terminal);

}  // namespace runner
