/*
 * Unsets a variable through a terminated copy of its name.
 */
#include <stdlib.h>

#include <string>

#include "platform/environment_removal.h"

namespace platform {

void remove_env(std::string_view name) {
  unsetenv(std::string(name).c_str());
}

}  // namespace platform
