/*
 * Asks gethostname for the name.
 */
#include <unistd.h>

#include <climits>

#include "platform/host_name.h"

namespace platform {

std::string host_name() {
  char name[HOST_NAME_MAX + 1] = {};
  // The spare zero byte ends a truncated name.
  if (::gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

}  // namespace platform
