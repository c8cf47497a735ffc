// Per-thread output capture. While a run is in progress std::cout, std::cerr
// and std::clog go through a routing buffer: each write lands in the calling
// thread's capture target when it has one, and on the real stream otherwise.
// C stdio (printf) and threads started with a bare std::thread are not
// captured; start threads with `spawn_capturing_thread` to inherit the target.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "platform/cleanup.h"

namespace runner {

class CaptureBuffer {
 public:
  void append(std::string_view bytes) {
    std::lock_guard lock(mutex_);
    bytes_.append(bytes);
  }
  std::string copy() const {
    std::lock_guard lock(mutex_);
    return bytes_;
  }
  void clear() {
    std::lock_guard lock(mutex_);
    bytes_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::string bytes_;
};

// Installs the routing buffers on the standard streams for its lifetime.
class CaptureRouting {
 public:
  CaptureRouting();
  ~CaptureRouting();
  CaptureRouting(const CaptureRouting&) = delete;
  CaptureRouting& operator=(const CaptureRouting&) = delete;
};

// Makes `buffer` the calling thread's capture target for the scope's lifetime.
class CaptureScope {
 public:
  explicit CaptureScope(CaptureBuffer* buffer);
  ~CaptureScope();
  CaptureScope(const CaptureScope&) = delete;
  CaptureScope& operator=(const CaptureScope&) = delete;

 private:
  CaptureBuffer* previous_;
};

CaptureBuffer* current_capture_target();

// Writes text through the calling thread's printing path: its capture target,
// or standard error when it has none.
void print_to_thread_stderr(std::string_view text);

// Holds the lock that every write to the real streams through the routing
// buffers takes; the terminate handler keeps it so nothing else gets out.
std::unique_lock<std::mutex> lock_real_streams();

// A std::thread whose body writes into the starting thread's capture target, and whose child
// processes belong to the starting thread's owner (so they end with its test).
template <class F>
std::thread spawn_capturing_thread(F body) {
  return std::thread([target = current_capture_target(), owner = platform::current_child_owner(),
                      body = std::move(body)]() mutable {
    CaptureScope scope(target);
    const platform::ChildOwnerScope owned(owner);
    body();
  });
}

}  // namespace runner
