// The main of the unit tests: GoogleTest's own, except that a program whose scenarios left
// workers behind (fail-fast, a time limit) ends without running the static destructors that
// those workers may still be using, as the runner's programs end.
#include <gtest/gtest.h>

#include <cstdio>
#include <iostream>

#include "platform/exit_now.h"
#include "runner/execution/worker.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const int status = RUN_ALL_TESTS();
  if (runner::workers_left_behind()) {
    std::cout.flush();
    std::fflush(nullptr);
    platform::exit_now(static_cast<std::uint32_t>(status));
  }
  return status;
}
