/*
 * Builds an Environment that passes each name to platform::get_env when called.
 */
#include "runner/settings.h"

#include "platform/environment.h"

namespace runner {

Environment process_environment() {
  return [](std::string_view name) { return platform::get_env(name); };
}

}  // namespace runner
