#include <cstdio>

#include "platform/replacing_file.h"

namespace platform {

Result<Done> replace_file(const std::string& from, const std::string& to) {
  if (std::rename(from.c_str(), to.c_str()) != 0) return last_os_error(to);
  return Done{};
}

}  // namespace platform
