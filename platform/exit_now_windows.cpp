#include <windows.h>

#include "platform/exit_now.h"

namespace platform {

void exit_now(std::uint32_t status) {
  TerminateProcess(GetCurrentProcess(), status);
  for (;;) Sleep(INFINITE);  // the call ends this thread with the others
}

}  // namespace platform
