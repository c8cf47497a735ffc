// Ends the process at once with `status`: no exit hooks, no static destructors, no buffered
// output flushed (as std::_Exit). On Windows not even the libraries' detach code runs:
// ExitProcess would first end the other threads wherever they are, and that code could then
// wait for ever on a lock that one of them held (the heap's, the loader's).
#pragma once

#include <cstdint>

namespace platform {

[[noreturn]] void exit_now(std::uint32_t status);

}  // namespace platform
