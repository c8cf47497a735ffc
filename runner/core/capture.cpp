/*
 * Sends what a thread writes to cout, cerr and clog into that thread's capture buffer, or on to
 * the original stream buffer when it has none. CaptureRouting swaps the buffers of the three
 * streams, CaptureScope sets the target of the calling thread, and the routing buffers look that
 * target up at each write. Captured text bypasses the mutex that guards the real streams.
 */
#include "runner/core/capture.h"

#include <iostream>
#include <streambuf>

#include "platform/output_stream.h"

namespace runner {
namespace {

// A new thread starts with null here and does not inherit its creator's target, so its output is
// uncaptured until it opens a scope itself.
thread_local CaptureBuffer* capture_target = nullptr;

// Serialises writes that reach the real streams from several threads.
std::mutex real_stream_mutex;

// An unbuffered stream buffer: every write goes at once to the calling
// thread's capture target, or to the stream buffer it replaced.
class RoutingBuffer final : public std::streambuf {
 public:
  explicit RoutingBuffer(std::streambuf* real) : real_(real) {}
  std::streambuf* real() const { return real_; }

 protected:
  int_type overflow(int_type c) override {
    // An eof argument carries no character to write; not_eof turns it into a value that reports
    // success.
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char ch = traits_type::to_char_type(c);
    return route(&ch, 1) == 1 ? c : traits_type::eof();
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override { return route(s, n); }
  int sync() override {
    // Captured text has nothing to flush, so std::endl inside a test neither takes the lock nor
    // touches the real stream.
    if (capture_target != nullptr) return 0;
    std::lock_guard lock(real_stream_mutex);
    return real_->pubsync();
  }

 private:
  std::streamsize route(const char* s, std::streamsize n) {
    if (CaptureBuffer* target = capture_target) {
      target->append(std::string_view(s, static_cast<std::size_t>(n)));
      return n;
    }
    std::lock_guard lock(real_stream_mutex);
    return real_->sputn(s, n);
  }

  std::streambuf* real_;
};

// The members pick up the streams' current buffers when constructed, so this must be built before
// the streams are redirected.
struct InstalledRouting {
  RoutingBuffer out{std::cout.rdbuf()};
  RoutingBuffer err{std::cerr.rdbuf()};
  RoutingBuffer log{std::clog.rdbuf()};
};

InstalledRouting* installed = nullptr;

}  // namespace

// One object at a time, as `installed` holds a single set. The swap takes no lock, so other
// threads must not be writing to these streams meanwhile.
CaptureRouting::CaptureRouting() {
  std::cout.flush();
  installed = new InstalledRouting;
  std::cout.rdbuf(&installed->out);
  std::cerr.rdbuf(&installed->err);
  std::clog.rdbuf(&installed->log);
}

CaptureRouting::~CaptureRouting() {
  // The streams get their own buffers back before the delete; otherwise they would point into
  // freed memory.
  std::cout.rdbuf(installed->out.real());
  std::cerr.rdbuf(installed->err.real());
  std::clog.rdbuf(installed->log.real());
  delete installed;
  installed = nullptr;
}

// Scopes nest: each remembers the target it replaced, so they must end in reverse order and on the
// thread that opened them. A null buffer suspends capturing for the scope.
CaptureScope::CaptureScope(CaptureBuffer* buffer) : previous_(capture_target) {
  capture_target = buffer;
}

CaptureScope::~CaptureScope() {
  capture_target = previous_;
}

CaptureBuffer* current_capture_target() {
  return capture_target;
}

// Follows the thread's target without going through std::cerr, so it works whether or not the
// routing is installed.
void print_to_thread_stderr(std::string_view text) {
  if (CaptureBuffer* target = capture_target) {
    target->append(text);
    return;
  }
  std::lock_guard lock(real_stream_mutex);
  (void)platform::standard_error().write(text);
}

// While holding this lock, a thread must not write uncaptured text through the routed streams or
// print_to_thread_stderr: they take the same non-recursive mutex and would deadlock.
std::unique_lock<std::mutex> lock_real_streams() {
  return std::unique_lock(real_stream_mutex);
}

}  // namespace runner
