/*
 * Deletes a variable by passing null, not empty text, as value.
 */
#include <windows.h>

#include "platform/environment_removal.h"
#include "platform/wide_text_windows.h"

namespace platform {

void remove_env(std::string_view name) {
  SetEnvironmentVariableW(widen(name).c_str(), nullptr);
}

}  // namespace platform
