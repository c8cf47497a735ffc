#include "platform/signals.h"

namespace platform {

// Windows reports a closed pipe as a write error; there is no signal to ignore.
void ignore_broken_pipe_signal() {}

}  // namespace platform
