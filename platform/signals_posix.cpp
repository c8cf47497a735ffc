#include <csignal>

#include "platform/signals.h"

namespace platform {

void ignore_broken_pipe_signal() {
  std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace platform
