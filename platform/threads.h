// Threads with a chosen stack size and name.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/os_error.h"

namespace platform {

class Thread {
 public:
  class Impl;
  explicit Thread(std::unique_ptr<Impl> impl);
  Thread(Thread&&) noexcept;
  Thread& operator=(Thread&&) noexcept;
  ~Thread();  // a thread still joinable here is joined
  void join();
  // Lets the thread run on unowned; for a thread the process will not wait for.
  void detach();

 private:
  std::unique_ptr<Impl> impl_;
};

// The least stack a thread gets when a size is asked for: the system's own minimum (16 KiB on
// Linux) is too little for the runner's and the scenarios' own frames, so smaller sizes would
// crash instead of running.
inline constexpr std::size_t kMinimumStackSize = 256 * 1024;

// Starts `body` on a new thread named `name` with `stack_size` bytes of stack (0: the system
// default; at least kMinimumStackSize otherwise). A refusal for lack of resources has kind
// WouldBlock.
Result<Thread> start_thread(const std::string& name, std::size_t stack_size, std::function<void()> body);

// Names the calling thread, as start_thread names a new one (what debuggers and `top -H` show);
// on Linux the first 15 bytes, cut at a character boundary.
void name_current_thread(std::string_view name);

// The calling thread's name as the system keeps it; empty where it keeps none.
std::string current_thread_name();

}  // namespace platform
