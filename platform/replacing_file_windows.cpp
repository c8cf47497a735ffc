#include <windows.h>

#include "platform/replacing_file.h"
#include "platform/wide_text_windows.h"

namespace platform {

Result<Done> replace_file(const std::string& from, const std::string& to) {
  if (!MoveFileExW(widen(from).c_str(), widen(to).c_str(), MOVEFILE_REPLACE_EXISTING)) {
    return last_os_error(to);
  }
  return Done{};
}

}  // namespace platform
