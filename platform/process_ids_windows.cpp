/*
 * Gives this process's id and tells whether a given process still runs.
 */
#include <windows.h>

#include "platform/process_ids.h"

namespace platform {

std::uint64_t current_process_id() {
  return GetCurrentProcessId();
}

bool process_is_running(std::uint64_t id) {
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(id));
  if (process == nullptr) return false;
  // A process handle becomes signalled at its end, so a zero wait times out only while it runs.
  const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  CloseHandle(process);
  return running;
}

}  // namespace platform
