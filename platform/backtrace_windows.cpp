#include <windows.h>

#include <cstdio>

#include "platform/backtrace.h"

namespace platform {

// Without debug-symbol support in a static console program, each frame is
// shown as its module and offset, which a symboliser can resolve later.
std::vector<std::string> capture_backtrace() {
  void* frames[128];
  const USHORT count = ::CaptureStackBackTrace(0, 128, frames, nullptr);
  std::vector<std::string> lines;
  for (USHORT i = 0; i < count; ++i) {
    HMODULE module = nullptr;
    wchar_t name[MAX_PATH] = L"?";
    if (::GetModuleHandleExW(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            static_cast<LPCWSTR>(frames[i]), &module)) {
      ::GetModuleFileNameW(module, name, MAX_PATH);
    }
    char line[MAX_PATH * 3 + 64];
    std::snprintf(line, sizeof line, "%ls+0x%llx", name,
                  static_cast<unsigned long long>(reinterpret_cast<char*>(frames[i]) -
                                                  reinterpret_cast<char*>(module)));
    lines.emplace_back(line);
  }
  return lines;
}

}  // namespace platform
