#include "platform/cleanup.h"
#include "platform/cleanup_detail.h"

namespace platform {

// The job object that holds every child already ends them all with the program, however it
// ends; its temporary folders stay when it is killed.
void start_guardian() {}

namespace detail {

bool is_guardian(std::uint64_t) {
  return false;
}

void tell_guardian(char, const std::string&) {}

}  // namespace detail

}  // namespace platform
