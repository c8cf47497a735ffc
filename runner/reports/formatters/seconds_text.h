// Durations as the machine-readable reports write them.
#pragma once

#include <string>

#include "runner/core/events.h"

namespace runner {

// Seconds in the shortest decimal form: whole seconds plus the nanoseconds
// divided by 10^9, in double precision ("0", "2", "2.5", "0.0523").
std::string seconds_text(Duration duration);

}  // namespace runner
