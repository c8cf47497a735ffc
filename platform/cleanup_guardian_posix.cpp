#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <thread>

#include "platform/cleanup.h"
#include "platform/cleanup_detail.h"
#include "platform/files.h"

namespace platform {
namespace {

// Every process that the run starts inherits this variable, and keeps it unless it clears its
// environment: the guardian finds the run's processes by it once their parents are gone.
constexpr char kRunMark[] = "ITEST_RUN_MARK";

std::atomic<pid_t> guardian_process{-1};
std::atomic<pid_t> guarded_process{-1};
std::atomic<int> guardian_messages{-1};

std::string new_run_mark() {
  std::random_device random;
  return std::to_string(::getpid()) + "-" + std::to_string(random()) + std::to_string(random());
}

bool holds_run_mark(pid_t pid, const std::string& entry) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/environ", static_cast<int>(pid));
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::string environment;
  char buffer[4096];
  for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;)
    environment.append(buffer, static_cast<std::size_t>(got));
  ::close(fd);
  std::size_t at = 0;
  while (at < environment.size()) {
    const std::size_t end = environment.find('\0', at);
    if (environment.compare(at, (end == std::string::npos ? environment.size() : end) - at, entry) == 0)
      return true;
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return false;
}

// Kills every process that carries the mark, again until none is found: one that was forking
// may leave a child.
void end_marked_processes(const std::string& entry) {
  const pid_t self = ::getpid();
  for (int pass = 0; pass < 50; ++pass) {
    bool found = false;
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) return;
    while (const dirent* process = ::readdir(proc)) {
      const pid_t pid = static_cast<pid_t>(std::strtol(process->d_name, nullptr, 10));
      if (pid <= 0 || pid == self || !holds_run_mark(pid, entry)) continue;
      ::kill(pid, SIGKILL);
      found = true;
    }
    ::closedir(proc);
    if (!found) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Messages are lines: "+PATH" registers a path to remove, "-PATH" drops it.
void take_guardian_messages(std::string& pending, std::set<std::string>& paths) {
  for (std::size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
    if (end == 0) continue;
    const std::string path = pending.substr(1, end - 1);
    if (pending[0] == '+') paths.insert(path);
    if (pending[0] == '-') paths.erase(path);
  }
}

// The guardian's life: it follows what the run registers until the run's process ends (its pid
// file descriptor becomes readable, or, on kernels without one, the guardian gets a new parent),
// then ends what the run left and removes its paths.
[[noreturn]] void guard_the_run(pid_t run, int messages, const std::string& entry) {
  const int run_fd = static_cast<int>(::syscall(SYS_pidfd_open, run, 0));
  std::set<std::string> paths;
  std::string pending;
  bool messages_open = true;
  for (;;) {
    pollfd fds[2] = {{messages_open ? messages : -1, POLLIN, 0}, {run_fd, POLLIN, 0}};
    const int count = ::poll(fds, 2, run_fd < 0 ? 100 : -1);
    if (count < 0 && errno != EINTR) break;
    if (fds[0].revents != 0) {
      char buffer[4096];
      const ssize_t got = ::read(messages, buffer, sizeof buffer);
      if (got > 0) pending.append(buffer, static_cast<std::size_t>(got));
      if (got == 0) messages_open = false;
      take_guardian_messages(pending, paths);
    }
    if (fds[1].revents != 0 || (run_fd < 0 && ::getppid() != run)) break;
  }
  end_marked_processes(entry);
  for (const std::string& path : paths) remove_tree(path);
  ::_exit(0);
}

}  // namespace

void start_guardian() {
  if (guardian_process.load() > 0) return;
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return;
  const std::string mark = new_run_mark();
  ::setenv(kRunMark, mark.c_str(), 1);
  const std::string entry = std::string(kRunMark) + "=" + mark;
  const pid_t run = ::getpid();
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(ends[1]);
    // Apart from the run's process group and terminal, so that what ends the run does not end
    // the guardian; holding none of its standard streams, so that a reader sees them end.
    ::setpgid(0, 0);
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    for (int fd = STDIN_FILENO; null >= 0 && fd <= STDERR_FILENO; ++fd) ::dup2(null, fd);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE})
      ::sigaction(signal, &ignore, nullptr);
    guard_the_run(run, ends[0], entry);
  }
  ::close(ends[0]);
  if (child < 0) {
    ::close(ends[1]);
    return;
  }
  // A guardian that cannot keep up loses a message rather than stopping the run.
  ::fcntl(ends[1], F_SETFL, O_NONBLOCK);
  guarded_process = run;
  guardian_messages = ends[1];
  guardian_process = child;
}

namespace detail {

bool is_guardian(std::uint64_t pid) {
  return static_cast<pid_t>(pid) == guardian_process.load();
}

void tell_guardian(char what, const std::string& path) {
  const int fd = guardian_messages.load();
  if (fd < 0 || ::getpid() != guarded_process.load()) return;
  const std::string line = what + absolute_path(path) + "\n";
  (void)!::write(fd, line.data(), line.size());
}

}  // namespace detail

}  // namespace platform
