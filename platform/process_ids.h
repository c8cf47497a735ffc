// Process ids, for programs that check from outside which processes still run.
#pragma once

#include <cstdint>

namespace platform {

std::uint64_t current_process_id();

// True while the process with this id runs; one that has ended but was not yet reaped by its
// parent counts as ended.
bool process_is_running(std::uint64_t id);

}  // namespace platform
