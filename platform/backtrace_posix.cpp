#include <execinfo.h>

#include <cstdlib>

#include "platform/backtrace.h"

namespace platform {

std::vector<std::string> capture_backtrace() {
  void* frames[128];
  const int count = ::backtrace(frames, 128);
  std::vector<std::string> lines;
  char** symbols = ::backtrace_symbols(frames, count);
  if (symbols == nullptr) return lines;
  for (int i = 0; i < count; ++i) lines.emplace_back(symbols[i]);
  std::free(symbols);
  return lines;
}

}  // namespace platform
