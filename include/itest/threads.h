// Threads that a test starts. While tests run, what a test prints to
// std::cout, std::cerr and std::clog is captured per test; a thread started
// here prints into the capture of the test that started it. A bare
// std::thread, and C stdio (printf) from any thread, write to the real streams.
#pragma once

#include <functional>
#include <thread>

namespace itest {

std::thread spawn_capturing_thread(std::function<void()> body);

}  // namespace itest
