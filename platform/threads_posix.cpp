/*
 * Runs a callable on a new POSIX thread with a chosen stack size and name, and keeps the handle so
 * that it is joined or detached at most once. start_thread packs name and body into one heap
 * block, which the new thread takes over in run, names itself from and then executes. Destroying
 * or overwriting a Thread waits for its thread unless that was joined or detached before.
 */
#include <limits.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>

#include "platform/threads.h"

namespace platform {

class Thread::Impl {
 public:
  explicit Impl(pthread_t handle) : handle_(handle) {}
  ~Impl() { join(); }
  void join() {
    if (joinable_) pthread_join(handle_, nullptr);
    joinable_ = false;
  }
  void detach() {
    if (joinable_) pthread_detach(handle_);
    joinable_ = false;
  }

 private:
  pthread_t handle_;
  // Cleared by join and detach, since a pthread_t may not be used again after either.
  bool joinable_ = true;
};

Thread::Thread(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Thread::Thread(Thread&&) noexcept = default;
Thread& Thread::operator=(Thread&& other) noexcept {
  join();
  impl_ = std::move(other.impl_);
  return *this;
}
Thread::~Thread() = default;  // Impl joins
void Thread::join() {
  if (impl_) impl_->join();
}
void Thread::detach() {
  if (impl_) impl_->detach();
}

namespace {

struct Start {
  std::string name;
  std::function<void()> body;
};

// Linux keeps at most 15 bytes of a thread name; cut at a character boundary.
std::string_view thread_name(std::string_view name) {
  std::string_view cut = name.substr(0, name.find('\0'));
  if (cut.size() <= 15) return cut;
  // With more than 15 bytes cut[15] exists. If it continues a character, the loop backs up to that
  // character's first byte: for 14 letters and a two-byte character, end goes from 15 to 14.
  std::size_t end = 15;
  while (end > 0 && (static_cast<unsigned char>(cut[end]) & 0xC0) == 0x80) --end;
  return cut.substr(0, end);
}

void* run(void* argument) {
  std::unique_ptr<Start> start(static_cast<Start*>(argument));
  pthread_setname_np(pthread_self(), start->name.c_str());
  // An exception escaping the body ends the process here, not in C code.
  [&]() noexcept { start->body(); }();
  return nullptr;
}

// Raises the request to the larger minimum, then rounds up to whole pages, as some systems refuse
// other sizes. With 4096-byte pages 1000 becomes 262144 and 300000 becomes 303104.
std::size_t usable_stack_size(std::size_t requested) {
  const long page = sysconf(_SC_PAGESIZE);
  const std::size_t page_size = page > 0 ? static_cast<std::size_t>(page) : 4096;
  const std::size_t minimum = std::max(static_cast<std::size_t>(PTHREAD_STACK_MIN), kMinimumStackSize);
  const std::size_t size = std::max(requested, minimum);
  return (size + page_size - 1) / page_size * page_size;
}

}  // namespace

Result<Thread> start_thread(const std::string& name, std::size_t stack_size, std::function<void()> body) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  if (stack_size != 0) pthread_attr_setstacksize(&attributes, usable_stack_size(stack_size));
  // Cut beforehand because pthread_setname_np refuses a longer name instead of shortening it.
  auto start = std::make_unique<Start>(Start{std::string(thread_name(name)), std::move(body)});
  pthread_t handle;
  // `start` keeps ownership during the call, so a failed creation frees the block on return.
  const int error = pthread_create(&handle, &attributes, run, start.get());
  pthread_attr_destroy(&attributes);
  if (error != 0) return os_error_from_code(error);  // EAGAIN has kind WouldBlock
  start.release();                                   // now owned by the thread
  return Thread(std::make_unique<Thread::Impl>(handle));
}

void name_current_thread(std::string_view name) {
  // Without an allocation: a pool worker names itself before each test.
  char cut[16] = {};
  // At most 15 bytes are copied into the zeroed array, so a terminator remains.
  const std::string_view kept = thread_name(name);
  kept.copy(cut, kept.size());
  pthread_setname_np(pthread_self(), cut);
}

std::string current_thread_name() {
  char name[64] = {};
  if (pthread_getname_np(pthread_self(), name, sizeof name) != 0) return {};
  return name;
}

}  // namespace platform
