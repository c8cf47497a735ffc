#include <windows.h>

#include "platform/temp_dir.h"
#include "platform/wide_text_windows.h"

namespace platform {

// GetTempPathW already yields an absolute path, except when TMP or TEMP name
// a relative one; GetFullPathNameW settles that.
std::string system_temp_dir() {
  wchar_t temp[MAX_PATH + 1];
  DWORD length = GetTempPathW(static_cast<DWORD>(std::size(temp)), temp);
  if (length == 0 || length > MAX_PATH) return ".";
  wchar_t full[MAX_PATH + 1];
  const DWORD full_length = GetFullPathNameW(temp, static_cast<DWORD>(std::size(full)), full, nullptr);
  std::wstring dir = full_length > 0 && full_length <= MAX_PATH ? std::wstring(full, full_length)
                                                                : std::wstring(temp, length);
  // Strip the trailing separator, but keep the one of a drive root ("C:\").
  while (dir.size() > 3 && (dir.back() == L'\\' || dir.back() == L'/')) dir.pop_back();
  return narrow_lossy(dir);
}

}  // namespace platform
