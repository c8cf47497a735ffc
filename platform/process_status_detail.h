// The system's names for how a child can end.
#pragma once

#include <string>

namespace platform::detail {

// "SIGSEGV" for 11 on Linux; empty where signals have no names.
std::string signal_name(int signal);

}  // namespace platform::detail
