#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/cleanup.h"
#include "platform/process.h"
#include "platform/process_collect.h"
#include "platform/process_start_posix.h"
#include "platform/process_status_detail.h"
#include "platform/signals.h"

extern char** environ;

namespace platform {

namespace {

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    reset();
    std::swap(fd_, other.fd_);
    return *this;
  }
  ~UniqueFd() { reset(); }
  int get() const { return fd_; }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

struct Pipe {
  UniqueFd read;
  UniqueFd write;
};

// Close-on-exec, so that a child started by another thread at the same
// moment inherits none of them. Both ends are kept above the standard
// descriptors: dup2 of a descriptor onto itself would leave it close-on-exec.
Result<Pipe> make_pipe() {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return last_os_error();
  Pipe pipe{UniqueFd(ends[0]), UniqueFd(ends[1])};
  for (UniqueFd* end : {&pipe.read, &pipe.write}) {
    if (end->get() > STDERR_FILENO) continue;
    const int moved = ::fcntl(end->get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    if (moved < 0) return last_os_error();
    *end = UniqueFd(moved);
  }
  return pipe;
}

}  // namespace

// The inherited variables with the overrides applied; a later override of the
// same name wins.
std::vector<std::string> detail::child_environment(const Command& command) {
  std::vector<std::pair<std::string_view, std::string_view>> overrides;
  for (const auto& [name, value] : command.env_overrides) {
    // Clang 14 cannot capture a structured binding.
    const std::string_view wanted = name;
    auto earlier =
        std::find_if(overrides.begin(), overrides.end(), [&](const auto& o) { return o.first == wanted; });
    if (earlier != overrides.end()) {
      earlier->second = value;
    } else {
      overrides.emplace_back(name, value);
    }
  }
  std::vector<std::string> entries;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    const std::string_view entry = *variable;
    const std::string_view name = entry.substr(0, entry.find('='));
    if (std::none_of(overrides.begin(), overrides.end(), [&](const auto& o) { return o.first == name; })) {
      entries.emplace_back(entry);
    }
  }
  for (const auto& [name, value] : overrides) entries.push_back(std::string(name) + "=" + std::string(value));
  return entries;
}

namespace {

std::vector<char*> pointers_to(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& text : strings) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Every process below `root` in the process table, parents before their children: those that
// left the process group (setsid) included, as long as the chain of parents holds.
std::vector<pid_t> descendants_of(pid_t root) {
  std::vector<std::pair<pid_t, pid_t>> parent_links;  // (parent, child)
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return {};
  while (const dirent* entry = ::readdir(proc)) {
    const pid_t pid = static_cast<pid_t>(std::strtol(entry->d_name, nullptr, 10));
    if (pid <= 0) continue;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    char stat[512];
    const ssize_t count = ::read(fd, stat, sizeof stat - 1);
    ::close(fd);
    if (count <= 0) continue;
    stat[count] = '\0';
    // "PID (NAME) STATE PPID ...": the name may hold anything, so read from its last ')'.
    const char* after_name = std::strrchr(stat, ')');
    char state = 0;
    int parent = 0;
    if (after_name == nullptr || std::sscanf(after_name, ") %c %d", &state, &parent) != 2 || state == 'Z')
      continue;
    parent_links.emplace_back(static_cast<pid_t>(parent), pid);
  }
  ::closedir(proc);
  std::vector<pid_t> found{root};
  // The table is read while it changes: a reused id could close a loop, so the walk is bounded.
  for (std::size_t next = 0; next < found.size() && found.size() <= parent_links.size(); ++next) {
    for (const auto& [parent, child] : parent_links) {
      if (parent == found[next]) found.push_back(child);
    }
  }
  found.erase(found.begin());
  return found;
}

void kill_all(const std::vector<pid_t>& pids) {
  for (const pid_t pid : pids) ::kill(pid, SIGKILL);
}

// Waits until `fd` is ready for `events` or the wake pipe has a byte; false on the wake (or an
// error), so that a thread that serves a pipe returns when asked even while a grandchild holds
// the pipe open.
bool ready(int fd, short events, int wake) {
  pollfd fds[2] = {{fd, events, 0}, {wake, POLLIN, 0}};
  for (;;) {
    const int count = ::poll(fds, 2, -1);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return false;
    if (fds[0].revents != 0) return true;
    if (fds[1].revents != 0) return false;
  }
}

class Child {
 public:
  Child(pid_t pid, UniqueFd input, UniqueFd output, UniqueFd error, Pipe wake)
      : pid_(pid),
        input_(std::move(input)),
        outputs_{std::move(output), std::move(error)},
        wake_(std::move(wake)) {}

  // The input is non-blocking, so that a wake ends the wait for room in the pipe.
  void write_input(std::string_view bytes) {
    ::fcntl(input_.get(), F_SETFL, ::fcntl(input_.get(), F_GETFL) | O_NONBLOCK);
    while (!bytes.empty()) {
      const ssize_t written = ::write(input_.get(), bytes.data(), bytes.size());
      if (written < 0 && errno == EINTR) continue;
      if (written < 0 && errno == EAGAIN && ready(input_.get(), POLLOUT, wake_.read.get())) continue;
      if (written <= 0) break;  // EPIPE: the child does not read; the rest is dropped
      bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    input_.reset();
  }

  void close_input() { input_.reset(); }

  // After a wake, what the pipe already holds is still taken.
  std::string read_output(int stream) {
    UniqueFd& fd = outputs_[stream - 1];
    std::string bytes;
    char buffer[65536];
    bool woken = false;
    for (;;) {
      if (!woken && !ready(fd.get(), POLLIN, wake_.read.get())) {
        woken = true;
        ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) | O_NONBLOCK);
      }
      const ssize_t count = ::read(fd.get(), buffer, sizeof buffer);
      if (count < 0 && errno == EINTR) continue;
      if (count < 0 && errno == EAGAIN) break;
      if (count < 0) bytes.clear();
      if (count <= 0) break;
      bytes.append(buffer, static_cast<std::size_t>(count));
    }
    fd.reset();
    return bytes;
  }

  void close_output(int stream) { outputs_[stream - 1].reset(); }

  // WNOWAIT leaves the child a zombie, so that its id (and its process group's) cannot be
  // reused while end_tree may still signal it.
  bool wait_for_exit(std::optional<std::chrono::steady_clock::time_point> deadline) {
    if (deadline && !wait_for_exit_until(*deadline)) return false;
    siginfo_t info;
    while (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
    }
    return true;
  }

  // The child leads its own process group; the group ends with it. While the child still runs,
  // what it started outside the group is found through the process table; once it has ended,
  // its orphans belong to this process (see adopt_orphaned_descendants).
  void end_tree() {
    siginfo_t info{};
    const bool running =
        ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT | WNOHANG) == 0 && info.si_pid == 0;
    const std::vector<pid_t> outside = running ? descendants_of(pid_) : std::vector<pid_t>{};
    if (::kill(-pid_, SIGKILL) != 0) ::kill(pid_, SIGKILL);
    kill_all(outside);
  }

  void ask_to_end() { ::kill(pid_, SIGTERM); }

  void stop_io() {
    const char byte = 0;
    (void)!::write(wake_.write.get(), &byte, 1);
  }

  Result<detail::Ending> reap() {
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0) {
      if (errno != EINTR) return last_os_error();
    }
    if (WIFSIGNALED(status)) {
      const int signal = WTERMSIG(status);
      return detail::Ending{static_cast<std::uint32_t>(128 + signal), signal};
    }
    return detail::Ending{static_cast<std::uint32_t>(WEXITSTATUS(status)), std::nullopt};
  }

 private:
  // A pidfd becomes readable when the child ends.
  bool wait_for_exit_until(std::chrono::steady_clock::time_point deadline) {
    UniqueFd pidfd(static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0)));
    for (;;) {
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (pidfd.get() < 0) {
        // Without pidfd (kernels before 5.3): look every few milliseconds.
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT | WNOHANG) == 0 &&
            info.si_pid != 0)
          return true;
        if (left.count() <= 0) return false;
        std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(5)));
        continue;
      }
      pollfd fd{pidfd.get(), POLLIN, 0};
      const int count = ::poll(&fd, 1, static_cast<int>(std::clamp<long long>(left.count(), 0, 1 << 30)));
      if (count > 0) return true;
      if (count == 0 && left.count() <= 0) return false;
      if (count < 0 && errno != EINTR) return true;  // the blocking wait that follows settles it
    }
  }

  pid_t pid_;
  UniqueFd input_;
  UniqueFd outputs_[2];
  Pipe wake_;
};

// Writing into a child that has exited must be an EPIPE error, not the end of
// this process. Done on first use, so that any program using this is safe.
void ignore_broken_pipe_signal_once() {
  static std::once_flag once;
  std::call_once(once, ignore_broken_pipe_signal);
}

// Everything the child needs between vfork and exec, prepared beforehand: the child
// shares this process's memory and may only make system calls.
struct ChildSetup {
  std::vector<std::string> candidates;  // the paths to try, in order
  std::vector<char*> argv;
  std::vector<char*> envp;
  int input = -1, output = -1, error = -1;
  const char* working_directory = nullptr;
  pid_t parent = 0;
  int report = -1;  // close-on-exec: the child writes its errno here when it cannot start
};

[[noreturn]] void fail_in_child(const ChildSetup& setup, int error) {
  (void)!::write(setup.report, &error, sizeof error);
  ::_exit(127);
}

// Runs in the child between vfork and exec.
[[noreturn]] void exec_child(const ChildSetup& setup) {
  // Its own process group, so that the child and what it starts end together; tied to this
  // process, so that it cannot outlive it. The death signal fires when the thread that started
  // the child ends: run_and_collect's caller waits for the child, so it outlives it. A parent
  // that died before prctl shows as a changed parent id.
  ::setpgid(0, 0);
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != setup.parent) ::_exit(127);
  if (::dup2(setup.input, STDIN_FILENO) < 0 || ::dup2(setup.output, STDOUT_FILENO) < 0 ||
      ::dup2(setup.error, STDERR_FILENO) < 0 ||
      (setup.working_directory != nullptr && ::chdir(setup.working_directory) != 0)) {
    fail_in_child(setup, errno);
  }
  // Only the three standard streams reach the program: a descriptor that something else in this
  // process opened without close-on-exec (a library, a sanitizer's runtime) closes on exec too.
  // Kernels older than 5.11 refuse the flag; there our own descriptors are still close-on-exec.
  (void)::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
  // The usual signal state: every disposition the default (exec keeps an ignored signal ignored)
  // and an empty mask, not the one start_child set around vfork.
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  for (int signal = 1; signal < NSIG; ++signal) ::sigaction(signal, &default_action, nullptr);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  // As the shell searches PATH: a missing file or folder lets the search go on, a file found
  // but not executable is remembered, any other failure ends it. A file that is not a program
  // is an error, never handed to a shell.
  int failure = ENOENT;
  bool denied = false;
  for (const std::string& candidate : setup.candidates) {
    ::execve(candidate.c_str(), setup.argv.data(), setup.envp.data());
    failure = errno;
    if (failure == EACCES) denied = true;
    if (failure != ENOENT && failure != ENOTDIR && failure != EACCES) break;
  }
  fail_in_child(setup, denied && (failure == ENOENT || failure == ENOTDIR) ? EACCES : failure);
}

// vfork: the child borrows this process's memory until it execs, so starting it costs no copy
// of a large parent. Signals stay blocked meanwhile, so that no handler runs in the child.
// (Where a sanitizer turns vfork into fork, the report pipe still carries the failure.)
pid_t start_child(const ChildSetup& setup) {
  sigset_t all, previous;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &previous);
  const pid_t pid = ::vfork();
  if (pid == 0) exec_child(setup);
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return pid;
}

// A name without '/' is looked up in PATH (the default path when PATH is unset).
std::vector<std::string> program_candidates(const std::string& program) {
  if (program.find('/') != std::string::npos) return {program};
  if (program.empty()) return {};
  const char* path = std::getenv("PATH");
  const std::string_view dirs = path != nullptr ? path : "/bin:/usr/bin";
  std::vector<std::string> candidates;
  std::size_t begin = 0;
  for (;;) {
    const std::size_t end = std::min(dirs.find(':', begin), dirs.size());
    const std::string_view dir = dirs.substr(begin, end - begin);
    candidates.push_back(dir.empty() ? program : std::string(dir) + "/" + program);
    if (end == dirs.size()) break;
    begin = end + 1;
  }
  return candidates;
}

// A failed exec is reported as an error of its own, so "could not start" never looks like an exit.
Result<pid_t> spawn(const Command& command, const detail::ChildEnds& ends) {
  std::vector<std::string> argv_strings{command.program};
  argv_strings.insert(argv_strings.end(), command.args.begin(), command.args.end());
  std::vector<std::string> env_strings = detail::child_environment(command);
  ChildSetup setup;
  setup.candidates = program_candidates(command.program);
  setup.argv = pointers_to(argv_strings);
  setup.envp = pointers_to(env_strings);
  setup.input = ends.input;
  setup.output = ends.output;
  setup.error = ends.error;
  setup.parent = ::getpid();
  if (command.working_directory) setup.working_directory = command.working_directory->c_str();
  Result<Pipe> report = make_pipe();
  if (!report.ok()) return report.error();
  setup.report = report.value().write.get();

  const pid_t pid = start_child(setup);
  if (pid < 0) return last_os_error(command.program);
  // The child's end closes when it execs: nothing to read means it started.
  report.value().write.reset();
  int failure = 0;
  ssize_t count;
  while ((count = ::read(report.value().read.get(), &failure, sizeof failure)) < 0 && errno == EINTR) {
  }
  if (count == sizeof failure) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return os_error_from_code(failure, command.program);
  }
  return pid;
}

}  // namespace

namespace detail {

Result<RunResult> run_and_collect_started(const Command& command, const ChildStart& start) {
  ignore_broken_pipe_signal_once();
  if (std::optional<OsError> invalid = detail::invalid_command(command)) return *invalid;
  Result<Pipe> input = make_pipe();
  if (!input.ok()) return input.error();
  Result<Pipe> output = make_pipe();
  if (!output.ok()) return output.error();
  Result<Pipe> error = make_pipe();
  if (!error.ok()) return error.error();
  Result<Pipe> wake = make_pipe();
  if (!wake.ok()) return wake.error();

  const ChildEnds ends{input.value().read.get(), output.value().write.get(),
                       command.merge_output ? output.value().write.get() : error.value().write.get()};
  Result<pid_t> pid = start(ends);
  if (!pid.ok()) return pid.error();
  Child child(pid.value(), std::move(input.value().write), std::move(output.value().read),
              std::move(error.value().read), std::move(wake.value()));
  // Only the child may hold these ends now, so each pipe ends when it does.
  input.value().read.reset();
  output.value().write.reset();
  error.value().write.reset();
  return detail::collect(child, command);
}

}  // namespace detail

Result<RunResult> run_and_collect(const Command& command) {
  return detail::run_and_collect_started(command,
                                         [&](const detail::ChildEnds& ends) { return spawn(command, ends); });
}

}  // namespace platform

namespace platform {

void adopt_orphaned_descendants() {
  ::prctl(PR_SET_CHILD_SUBREAPER, 1);
}

}  // namespace platform

namespace platform::detail {

// Twice: a process that was forking when the first pass ended it may have left a child.
// The guardian is spared: it ends what is left once this process has ended.
void end_descendants() {
  for (int pass = 0; pass < 2; ++pass) {
    std::vector<pid_t> descendants = descendants_of(::getpid());
    std::erase_if(descendants, [](pid_t pid) { return is_guardian(static_cast<std::uint64_t>(pid)); });
    kill_all(descendants);
  }
}

std::string signal_name(int signal) {
  const char* abbreviation = ::sigabbrev_np(signal);
  return abbreviation != nullptr ? std::string("SIG") + abbreviation : std::string();
}

}  // namespace platform::detail
