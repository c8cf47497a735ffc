/*
 * Hands the body to the runner's own thread spawner, moving it.
 */
#include "itest/threads.h"

#include "runner/core/capture.h"

namespace itest {

std::thread spawn_capturing_thread(std::function<void()> body) {
  return runner::spawn_capturing_thread(std::move(body));
}

}  // namespace itest
