// The name of the machine the program runs on, for reports.
#pragma once

#include <string>

namespace platform {

// The host's name as the system reports it; empty when it cannot tell.
std::string host_name();

}  // namespace platform
