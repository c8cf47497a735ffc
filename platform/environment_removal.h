// Taking a variable out of the process's own environment.
#pragma once

#include <string_view>

namespace platform {

// Removes the variable, so that neither this process nor the children it
// starts from now on see it. Call it before other threads read the environment.
void remove_env(std::string_view name);

}  // namespace platform
