/*
 * Ends the process through _exit; wait reports only status's low eight bits.
 */
#include <unistd.h>

#include "platform/exit_now.h"

namespace platform {

void exit_now(std::uint32_t status) {
  ::_exit(static_cast<int>(status));
}

}  // namespace platform
