// The calling thread's stack, one text line per frame, for panic reports.
#pragma once

#include <string>
#include <vector>

namespace platform {

std::vector<std::string> capture_backtrace();

}  // namespace platform
