#include <windows.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <vector>

#include "platform/cleanup.h"
#include "platform/process.h"
#include "platform/process_collect.h"
#include "platform/wide_text_windows.h"

namespace platform {

namespace {

class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(HANDLE handle) : handle_(handle) {}
  UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    reset();
    std::swap(handle_, other.handle_);
    return *this;
  }
  ~UniqueHandle() { reset(); }
  HANDLE get() const { return handle_; }
  void reset() {
    if (handle_ != nullptr) CloseHandle(handle_);
    handle_ = nullptr;
  }

 private:
  HANDLE handle_ = nullptr;
};

struct Pipe {
  UniqueHandle read;
  UniqueHandle write;
};

// Neither end is inheritable here; the child's end becomes so only for the
// moment of process creation (see spawn).
Result<Pipe> make_pipe() {
  HANDLE read = nullptr;
  HANDLE write = nullptr;
  if (!CreatePipe(&read, &write, nullptr, 0)) return last_os_error();
  return Pipe{UniqueHandle(read), UniqueHandle(write)};
}

// The quoting that CommandLineToArgvW and the C runtime undo: backslashes are
// literal except before a quote, where they are doubled, and a quote is
// escaped with one more backslash.
void append_argument(std::wstring& line, std::wstring_view argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring_view::npos) {
    line += argument;
    return;
  }
  line += L'"';
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

// The program name is read up to the next quote, without escapes, so it is
// simply quoted and may not contain a quote itself.
Result<std::wstring> command_line(const Command& command) {
  if (command.program.find('"') != std::string::npos) {
    return OsError{0, ErrorKind::InvalidInput, "program name contains a quote", command.program};
  }
  std::wstring line = L"\"" + widen(command.program) + L"\"";
  for (const std::string& argument : command.args) {
    line += L' ';
    append_argument(line, widen(argument));
  }
  return line;
}

// Variable names compare without regard to case, as Windows does.
bool same_name(std::wstring_view a, std::wstring_view b) {
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()),
                              TRUE) == CSTR_EQUAL;
}

bool name_before(std::wstring_view a, std::wstring_view b) {
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()),
                              TRUE) == CSTR_LESS_THAN;
}

// Hidden per-drive variables ("=C:=C:\dir") have a name beginning with '='.
std::wstring_view name_of(std::wstring_view entry) {
  return entry.substr(0, entry.find(L'=', 1));
}

// The inherited variables with the overrides applied, sorted by name as
// Windows expects of an environment block, each ended by a NUL, and the
// block by one more.
std::wstring environment_block(const Command& command) {
  std::vector<std::wstring> entries;
  if (wchar_t* inherited = GetEnvironmentStringsW()) {
    for (const wchar_t* entry = inherited; *entry != L'\0'; entry += std::wstring_view(entry).size() + 1) {
      entries.emplace_back(entry);
    }
    FreeEnvironmentStringsW(inherited);
  }
  for (const auto& [name, value] : command.env_overrides) {
    const std::wstring wide_name = widen(name);
    std::erase_if(entries, [&](const std::wstring& entry) { return same_name(name_of(entry), wide_name); });
    entries.push_back(wide_name + L"=" + widen(value));
  }
  std::stable_sort(entries.begin(), entries.end(), [](const std::wstring& a, const std::wstring& b) {
    return name_before(name_of(a), name_of(b));
  });
  std::wstring block;
  for (const std::wstring& entry : entries) {
    block += entry;
    block += L'\0';
  }
  if (entries.empty()) block += L'\0';
  block += L'\0';
  return block;
}

// Every child runs in a job object of its own that ends all of its processes when the last handle
// to it closes: when the tree is ended, and when this process ends in any way.
Result<UniqueHandle> make_job() {
  UniqueHandle job(CreateJobObjectW(nullptr, nullptr));
  if (job.get() == nullptr) return last_os_error();
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (!SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits))
    return last_os_error();
  return job;
}

// The exit code of processes ended by end_tree: the code of a console program ended by Ctrl-C,
// so that an ended child reads as ended from outside, never as one that exited.
constexpr UINT kEndedExitCode = 0xC000013A;
// Long enough for an ended process to be gone on a loaded machine.
constexpr DWORD kEndWait = 5000;

// Only the child's three pipe ends may reach it. They are listed as the only
// handles to inherit, and in addition they are inheritable only inside this
// lock and closed here before it is released, so that a child started by
// another thread can never receive them, even where the list is not honoured.
// (A sibling holding this child's input open would keep it waiting forever.)
// The lock is held until the child is in its job and resumed: a program that ended in
// between would leave it suspended outside any job, for good. So a way out takes the lock
// (end_descendants), and from then on no child is started: the program may end at any moment.
std::mutex spawn_lock;
bool starts_refused = false;

// The children started and not yet released, under spawn_lock. A way out ends every one of them:
// one whose start has just returned on another thread is not yet in the record of children that
// the way out ends first, and it could otherwise hold files of the folders being removed.
struct LiveChild {
  HANDLE process;
  HANDLE job;  // null when the child runs without one
};
std::vector<LiveChild> live_children;

// Ends the process with everything in its job, and gives it a moment to be gone: until then the
// files it holds open cannot be removed, which a way out does next.
void end_process_tree(HANDLE process, HANDLE job) {
  if (job == nullptr || !TerminateJobObject(job, kEndedExitCode)) TerminateProcess(process, kEndedExitCode);
  WaitForSingleObject(process, kEndWait);
}

class Child {
 public:
  Child(UniqueHandle process, UniqueHandle job, UniqueHandle input, UniqueHandle output, UniqueHandle error)
      : process_(std::move(process)),
        job_(std::move(job)),
        input_(std::move(input)),
        outputs_{std::move(output), std::move(error)} {}
  ~Child() {
    std::lock_guard guard(spawn_lock);
    std::erase_if(live_children, [&](const LiveChild& child) { return child.process == process_.get(); });
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // A child that does not read makes WriteFile fail with ERROR_BROKEN_PIPE or
  // ERROR_NO_DATA once it exits; the rest of the input is dropped.
  void write_input(std::string_view bytes) {
    while (!bytes.empty()) {
      const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
      DWORD written = 0;
      if (!WriteFile(input_.get(), bytes.data(), chunk, &written, nullptr) || written == 0) break;
      bytes.remove_prefix(written);
    }
    input_.reset();
  }

  void close_input() { input_.reset(); }

  // The end of an anonymous pipe shows as ERROR_BROKEN_PIPE.
  std::string read_output(int stream) {
    UniqueHandle& pipe = outputs_[stream - 1];
    std::string bytes;
    char buffer[65536];
    for (;;) {
      DWORD count = 0;
      if (!ReadFile(pipe.get(), buffer, sizeof buffer, &count, nullptr)) {
        if (GetLastError() != ERROR_BROKEN_PIPE) bytes.clear();
        break;
      }
      bytes.append(buffer, count);
    }
    pipe.reset();
    return bytes;
  }

  void close_output(int stream) { outputs_[stream - 1].reset(); }

  bool wait_for_exit(std::optional<std::chrono::steady_clock::time_point> deadline) {
    DWORD timeout = INFINITE;
    if (deadline) {
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
      timeout = static_cast<DWORD>(std::clamp<long long>(left.count(), 0, INFINITE - 1));
    }
    return WaitForSingleObject(process_.get(), timeout) != WAIT_TIMEOUT;
  }

  // Without a job (see spawn) only the child itself can be ended.
  // A console program cannot be asked alone: its job object ends it with what it started.
  void ask_to_end() {}

  void end_tree() { end_process_tree(process_.get(), job_.get()); }

  // Nothing to do: no process of the job can leave it, so once the tree is ended every end of
  // the pipes is closed and the pipe threads return.
  void stop_io() {}

  Result<detail::Ending> reap() {
    if (WaitForSingleObject(process_.get(), INFINITE) != WAIT_OBJECT_0) return last_os_error();
    DWORD code = 0;
    if (!GetExitCodeProcess(process_.get(), &code)) return last_os_error();
    return detail::Ending{static_cast<std::uint32_t>(code), std::nullopt};
  }

 private:
  UniqueHandle process_;
  UniqueHandle job_;
  UniqueHandle input_;
  UniqueHandle outputs_[2];
};

struct Started {
  UniqueHandle process;
  UniqueHandle job;
};

constexpr int kStartAttempts = 3;

// The child starts suspended and runs only once it is in its job, so that nothing it starts can
// escape the job. Where the job cannot be made or joined (a system without nested jobs, inside a
// job that forbids them), the child runs without one and only it can be ended. It starts a console
// process group of its own, as a POSIX child starts a process group: a Ctrl-C at the console then
// reaches this program alone, which completes its reports and then ends the child with its job,
// instead of racing a child that the Ctrl-C ended first.
Result<Started> spawn(const Command& command, Pipe& input, Pipe& output, Pipe& error) {
  Result<std::wstring> line = command_line(command);
  if (!line.ok()) return line.error();
  std::wstring environment = environment_block(command);
  const std::optional<std::wstring> directory =
      command.working_directory ? std::optional(widen(*command.working_directory)) : std::nullopt;

  SIZE_T list_size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &list_size);
  std::vector<unsigned char> list_storage(list_size);
  auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list_storage.data());
  if (!InitializeProcThreadAttributeList(list, 1, 0, &list_size)) return last_os_error();
  HANDLE child_error = command.merge_output ? output.write.get() : error.write.get();
  HANDLE inherited[] = {input.read.get(), output.write.get(), error.write.get()};
  const DWORD inherited_size = command.merge_output ? 2 * sizeof(HANDLE) : sizeof inherited;
  const bool listed = UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                                inherited_size, nullptr, nullptr);
  const DWORD list_error = GetLastError();

  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = input.read.get();
  startup.StartupInfo.hStdOutput = output.write.get();
  startup.StartupInfo.hStdError = child_error;
  startup.lpAttributeList = list;

  PROCESS_INFORMATION process{};
  bool created = false;
  DWORD create_error = ERROR_SUCCESS;
  std::unique_lock guard(spawn_lock, std::defer_lock);
  if (listed) guard.lock();
  if (listed && starts_refused) {
    DeleteProcThreadAttributeList(list);
    return OsError{0, ErrorKind::Other, "the program is ending", command.program};
  }
  if (listed) {
    for (HANDLE handle : inherited) SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    // Wine now and then refuses a start with an internal error (a new process that died while it
    // loaded); nothing was started, so the start is tried again.
    for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
      if (attempt > 0) Sleep(100);
      created = CreateProcessW(nullptr, line.value().data(), nullptr, nullptr, TRUE,
                               CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT | CREATE_SUSPENDED |
                                   CREATE_NEW_PROCESS_GROUP,
                               environment.data(), directory ? directory->c_str() : nullptr,
                               &startup.StartupInfo, &process);
      create_error = GetLastError();
      if (created || create_error != ERROR_INTERNAL_ERROR) break;
    }
    input.read.reset();
    output.write.reset();
    error.write.reset();
  }
  DeleteProcThreadAttributeList(list);
  if (!listed) return os_error_from_code(static_cast<int>(list_error));
  if (!created) return os_error_from_code(static_cast<int>(create_error), command.program);
  Started started{UniqueHandle(process.hProcess), {}};
  UniqueHandle thread(process.hThread);
  Result<UniqueHandle> job = make_job();
  if (job.ok() && AssignProcessToJobObject(job.value().get(), process.hProcess))
    started.job = std::move(job.value());
  ResumeThread(thread.get());
  live_children.push_back({started.process.get(), started.job.get()});
  guard.unlock();
  return started;
}

}  // namespace

Result<RunResult> run_and_collect(const Command& command) {
  if (std::optional<OsError> invalid = detail::invalid_command(command)) return *invalid;
  Result<Pipe> input = make_pipe();
  if (!input.ok()) return input.error();
  Result<Pipe> output = make_pipe();
  if (!output.ok()) return output.error();
  Result<Pipe> error = make_pipe();
  if (!error.ok()) return error.error();

  Result<Started> started = spawn(command, input.value(), output.value(), error.value());
  if (!started.ok()) return started.error();
  Child child(std::move(started.value().process), std::move(started.value().job),
              std::move(input.value().write), std::move(output.value().read), std::move(error.value().read));
  return detail::collect(child, command);
}

// A child's job object already holds every process it starts.
void adopt_orphaned_descendants() {}

}  // namespace platform

namespace platform::detail {

// Waits for a child being started to be in its job, ends every child not yet released (one just
// started may not be in the record yet), and refuses every later start.
void end_descendants() {
  std::lock_guard guard(spawn_lock);
  starts_refused = true;
  for (const LiveChild& child : live_children) end_process_tree(child.process, child.job);
}

std::string signal_name(int) {
  return {};
}

}  // namespace platform::detail
