/*
 * Returns the computer's NetBIOS name, converted from UTF-16.
 */
#include <windows.h>

#include "platform/host_name.h"
#include "platform/wide_text_windows.h"

namespace platform {

std::string host_name() {
  wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
  if (!::GetComputerNameW(name, &size)) return {};
  // On success `size` leaves out the terminating null.
  return narrow_lossy(std::wstring_view(name, size));
}

}  // namespace platform
