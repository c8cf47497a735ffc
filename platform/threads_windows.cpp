/*
 * Runs a callable on a new Windows thread with a chosen stack size and name, and owns the thread's
 * handle until it is joined or detached. start_thread hands name and body over in one heap block,
 * which run frees when the body has returned. The functions for thread names are looked up at run
 * time, so the program also loads on systems that lack them, where naming does nothing and reading
 * gives an empty name.
 */
#include <windows.h>

#include <algorithm>

#include "platform/threads.h"
#include "platform/wide_text_windows.h"

namespace platform {

class Thread::Impl {
 public:
  explicit Impl(HANDLE handle) : handle_(handle) {}
  ~Impl() { join(); }
  void join() {
    if (handle_ == nullptr) return;
    WaitForSingleObject(handle_, INFINITE);
    CloseHandle(handle_);
    // A null handle marks the thread as joined or detached, so later calls and the destructor
    // neither wait nor close it again.
    handle_ = nullptr;
  }
  void detach() {
    // Closing the handle does not end the thread; it only gives up the means to wait for it.
    if (handle_ != nullptr) CloseHandle(handle_);
    handle_ = nullptr;
  }

 private:
  HANDLE handle_;
};

Thread::Thread(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Thread::Thread(Thread&&) noexcept = default;
Thread& Thread::operator=(Thread&& other) noexcept {
  // Waits for the thread held so far, so an assignment can block as long as that body runs.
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
  std::wstring name;
  std::function<void()> body;
};

// Thread names exist from Windows 10 1607 on; older systems go without.
void set_current_thread_name(const std::wstring& name) {
  using SetThreadDescriptionFunction = HRESULT(WINAPI*)(HANDLE, PCWSTR);
  // Looked up once, on first use; later calls share the pointer, null where the function is
  // absent.
  static const auto set_description = [] {
    const FARPROC found = GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetThreadDescription");
    // Through void(*)() because a FARPROC has no real signature.
    return reinterpret_cast<SetThreadDescriptionFunction>(reinterpret_cast<void (*)()>(found));
  }();
  if (set_description != nullptr) set_description(GetCurrentThread(), name.c_str());
}

using GetThreadDescriptionFunction = HRESULT(WINAPI*)(HANDLE, PWSTR*);

DWORD WINAPI run(void* argument) {
  std::unique_ptr<Start> start(static_cast<Start*>(argument));
  set_current_thread_name(start->name);
  // An exception escaping the body ends the process here, not in system code.
  [&]() noexcept { start->body(); }();
  return 0;
}

}  // namespace

Result<Thread> start_thread(const std::string& name, std::size_t stack_size, std::function<void()> body) {
  auto start = std::make_unique<Start>(Start{widen(name), std::move(body)});
  // Zero is passed on and selects the executable's default; any other size is raised to the floor,
  // so 1000 becomes 262144.
  const std::size_t reserved = stack_size == 0 ? 0 : std::max(stack_size, kMinimumStackSize);
  // The flag makes the size the reserved address space; without it, it would be the memory
  // committed at the start.
  HANDLE handle =
      CreateThread(nullptr, reserved, run, start.get(), STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (handle == nullptr) {
    // Read at once, before another system call can replace the error code.
    OsError error = last_os_error();
    // Lack of memory is given the kind that start_thread promises for lack of resources.
    if (error.code == ERROR_NOT_ENOUGH_MEMORY || error.code == ERROR_OUTOFMEMORY)
      error.kind = ErrorKind::WouldBlock;
    return error;
  }
  // The thread may have finished and freed the block by now; release only forgets the pointer and
  // does not touch it.
  start.release();  // now owned by the thread
  return Thread(std::make_unique<Thread::Impl>(handle));
}

void name_current_thread(std::string_view name) {
  set_current_thread_name(widen(name));
}

std::string current_thread_name() {
  static const auto get_description = [] {
    const FARPROC found = GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetThreadDescription");
    return reinterpret_cast<GetThreadDescriptionFunction>(reinterpret_cast<void (*)()>(found));
  }();
  if (get_description == nullptr) return {};
  PWSTR description = nullptr;
  if (FAILED(get_description(GetCurrentThread(), &description)) || description == nullptr) return {};
  std::string name = narrow_lossy(description);
  // The system allocated the description for the caller, so it is freed once its text is copied
  // into `name`.
  LocalFree(description);
  return name;
}

}  // namespace platform
