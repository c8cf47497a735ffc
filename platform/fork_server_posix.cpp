#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <stdio_ext.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/fork_server.h"
#include "platform/process_start_posix.h"

namespace platform {
namespace {

// How long a request may wait for the server to take it or to answer. A fork of a large
// program on a loaded machine takes a few seconds at most; a server that takes longer is stuck.
constexpr std::chrono::seconds kServerReplyBound{10};

// This process's end of the server's socket; -1 when no server runs.
struct ServerLink {
  std::mutex mutex;
  int socket = -1;
  pid_t server = -1;
};

// Never destroyed: children may be started while static destructors run.
ServerLink& server_link() {
  static ServerLink* const link = new ServerLink;
  return *link;
}

bool send_all(int socket, const void* data, std::size_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t sent = ::send(socket, bytes, size, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    bytes += sent;
    size -= static_cast<std::size_t>(sent);
  }
  return true;
}

bool read_all(int fd, void* data, std::size_t size) {
  char* bytes = static_cast<char*>(data);
  while (size > 0) {
    const ssize_t count = ::read(fd, bytes, size);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    bytes += count;
    size -= static_cast<std::size_t>(count);
  }
  return true;
}

// A request is a list of texts, each its size and its bytes: what the parent asks, the working
// folder (empty: the server's), then the child's environment entries.
void put_text(std::string& body, std::string_view text) {
  const auto size = static_cast<std::uint32_t>(text.size());
  body.append(reinterpret_cast<const char*>(&size), sizeof size);
  body.append(text);
}

bool take_text(std::string_view& body, std::string& text) {
  std::uint32_t size = 0;
  if (body.size() < sizeof size) return false;
  std::memcpy(&size, body.data(), sizeof size);
  body.remove_prefix(sizeof size);
  if (body.size() < size) return false;
  text.assign(body.substr(0, size));
  body.remove_prefix(size);
  return true;
}

constexpr std::size_t kEndCount = 3;  // input, output, error

// The body's size goes with the child's ends of its pipes, the body follows.
// One message of a request's head: the body's size, with room for the pipe ends beside it.
struct RequestHead {
  std::uint32_t size = 0;
  iovec part{&size, sizeof size};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kEndCount)] = {};
  msghdr message{};

  RequestHead() {
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
  }
  RequestHead(const RequestHead&) = delete;
  RequestHead& operator=(const RequestHead&) = delete;
};

bool send_request(int socket, const detail::ChildEnds& ends, const std::string& body) {
  const int fds[kEndCount] = {ends.input, ends.output, ends.error};
  RequestHead head;
  head.size = static_cast<std::uint32_t>(body.size());
  cmsghdr* header = CMSG_FIRSTHDR(&head.message);
  header->cmsg_level = SOL_SOCKET;
  header->cmsg_type = SCM_RIGHTS;
  header->cmsg_len = CMSG_LEN(sizeof fds);
  std::memcpy(CMSG_DATA(header), fds, sizeof fds);
  ssize_t sent;
  while ((sent = ::sendmsg(socket, &head.message, MSG_NOSIGNAL)) < 0 && errno == EINTR) {
  }
  return sent == static_cast<ssize_t>(sizeof head.size) && send_all(socket, body.data(), body.size());
}

// False when the parent has closed its end (or sent something else).
bool receive_request(int socket, int (&fds)[kEndCount], std::string& body) {
  RequestHead head;
  ssize_t count;
  while ((count = ::recvmsg(socket, &head.message, MSG_CMSG_CLOEXEC)) < 0 && errno == EINTR) {
  }
  const cmsghdr* header =
      count == static_cast<ssize_t>(sizeof head.size) ? CMSG_FIRSTHDR(&head.message) : nullptr;
  if (header == nullptr || header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS ||
      header->cmsg_len != CMSG_LEN(sizeof fds)) {
    return false;
  }
  std::memcpy(fds, CMSG_DATA(header), sizeof fds);
  body.resize(head.size);
  return read_all(socket, body.data(), head.size);
}

// As a started program begins: nothing ignored and nothing blocked. A handler that the program
// set before its run stays, as a started copy of the program would set it again.
void reset_signal_state() {
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  for (int signal = 1; signal < NSIG; ++signal) {
    struct sigaction current {};
    if (::sigaction(signal, nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) == 0 &&
        current.sa_handler == SIG_IGN) {
      ::sigaction(signal, &default_action, nullptr);
    }
  }
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

// In the new child: from the server's state to that of a child the parent started itself.
std::string become_child(int socket, const int (&report)[2], const int (&fds)[kEndCount],
                         const std::string& body, pid_t parent, pid_t middle) {
  ::close(socket);
  ::close(report[0]);
  ::close(report[1]);
  // Its own process group, so that the child and what it starts end together.
  ::setpgid(0, 0);
  // The parent adopts it when the middle process has ended; from then on it ends with the parent.
  while (::getppid() == middle) ::sched_yield();
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) ::_exit(127);
  if (::dup2(fds[0], STDIN_FILENO) < 0 || ::dup2(fds[1], STDOUT_FILENO) < 0 ||
      ::dup2(fds[2], STDERR_FILENO) < 0) {
    ::_exit(127);
  }
  for (const int fd : fds) ::close(fd);
  std::string_view rest = body;
  std::string request, directory, entry;
  if (!take_text(rest, request) || !take_text(rest, directory)) ::_exit(127);
  if (!directory.empty() && ::chdir(directory.c_str()) != 0) ::_exit(127);
  ::clearenv();
  while (take_text(rest, entry)) {
    const std::size_t equals = entry.find('=');
    if (equals == 0 || equals == std::string::npos) continue;
    entry[equals] = '\0';
    ::setenv(entry.c_str(), entry.c_str() + equals + 1, 1);
  }
  reset_signal_state();
  return request;
}

// Serves the parent's requests until it closes its end or ends. Each child is forked by a middle
// process that exits at once, so that the parent (which adopts orphaned descendants) adopts it
// and can wait for it, signal its group and collect its status as for a program it started.
// The middle process borrows the server's memory (vfork), so that the program's memory is
// copied once per child; it hands the child's id back through a pipe, which also holds where a
// sanitizer turns vfork into fork. Returns only in a child, with its request.
std::string serve(int socket, pid_t parent) {
  for (;;) {
    int fds[kEndCount] = {-1, -1, -1};
    std::string body;
    if (!receive_request(socket, fds, body)) ::_exit(0);
    std::int64_t reply = -EMFILE;
    int report[2];
    if (::pipe2(report, O_CLOEXEC) == 0) {
      // No handler may run in the middle process, which shares the server's stack.
      sigset_t all, previous;
      sigfillset(&all);
      ::sigprocmask(SIG_SETMASK, &all, &previous);
      const pid_t middle = ::vfork();
      if (middle == 0) {
        const pid_t self = ::getpid();
        const pid_t child = ::fork();
        if (child == 0) return become_child(socket, report, fds, body, parent, self);
        const std::int64_t started = child > 0 ? child : -errno;
        (void)!::write(report[1], &started, sizeof started);
        ::_exit(0);
      }
      const int vfork_error = errno;
      ::sigprocmask(SIG_SETMASK, &previous, nullptr);
      ::close(report[1]);
      if (middle < 0) {
        reply = -vfork_error;
      } else {
        if (!read_all(report[0], &reply, sizeof reply)) reply = -ECHILD;
        while (::waitpid(middle, nullptr, 0) < 0 && errno == EINTR) {
        }
      }
      ::close(report[0]);
    }
    for (const int fd : fds) ::close(fd);
    if (!send_all(socket, &reply, sizeof reply)) ::_exit(0);
  }
}

// Above the standard descriptors, so that replacing those leaves it alone.
int above_standard_streams(int fd) {
  if (fd > STDERR_FILENO) return fd;
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  ::close(fd);
  return moved;
}

// What the parent's standard streams hold is the parent's to write, and the server holds none
// of them open, so that a reader of the parent's output sees its end when the parent ends.
void let_go_of_standard_streams() {
  ::__fpurge(stdout);
  ::__fpurge(stderr);
  const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null < 0) return;
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) ::dup2(null, fd);
  if (null > STDERR_FILENO) ::close(null);
}

// A copy of a process with other threads could hold a lock that one of them held at the fork,
// which nothing in the copy would ever release.
bool only_thread_of_process() {
  DIR* tasks = ::opendir("/proc/self/task");
  if (tasks == nullptr) return false;
  int count = 0;
  while (const dirent* entry = ::readdir(tasks)) {
    if (entry->d_name[0] != '.') ++count;
  }
  ::closedir(tasks);
  return count == 1;
}

// MADV_COLLAPSE (Linux 6.1), which C libraries before 2.37 do not name; older kernels refuse it.
constexpr int kCollapseIntoHugePages = 25;
constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;

// A fork copies one page table entry for each page of the program's memory, and the copy ends
// with the child: for a large program that is most of what a child costs. The server's private
// writable memory (heap and anonymous mappings) is made of huge pages instead, whose entries are
// 512 times fewer. That copy of the memory is the server's own from then on: collapsing copies
// what it collapses, in time and in memory, before the first child can start. So only the first
// kCollapseBudget of it is collapsed; past that a child copies the rest's page table entries,
// which costs less than the copy would for any number of children a run starts in the time.
constexpr std::uintptr_t kCollapseBudget = std::uintptr_t{256} << 20;

void collapse_into_huge_pages() {
  std::uintptr_t collapsed = 0;
  FILE* maps = std::fopen("/proc/self/maps", "r");
  if (maps == nullptr) return;
  char line[4096];
  while (std::fgets(line, sizeof line, maps) != nullptr) {
    std::uintptr_t begin = 0, end = 0;
    char access[5] = {};
    unsigned long inode = 1;
    // "BEGIN-END ACCESS OFFSET DEVICE INODE [NAME]": file mappings have an inode.
    const int fields =
        std::sscanf(line, "%" SCNxPTR "-%" SCNxPTR " %4s %*x %*x:%*x %lu", &begin, &end, access, &inode);
    if (fields != 4 || inode != 0 || std::strcmp(access, "rw-p") != 0 ||
        std::strstr(line, "[stack]") != nullptr) {
      continue;
    }
    const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t last = end & ~(kHugePage - 1);
    if (last <= first || collapsed + (last - first) > kCollapseBudget) continue;
    ::madvise(reinterpret_cast<void*>(first), last - first, kCollapseIntoHugePages);
    collapsed += last - first;
  }
  std::fclose(maps);
}

void end_server(ServerLink& link) {
  ::close(link.socket);
  link.socket = -1;
  ::kill(link.server, SIGKILL);
  while (::waitpid(link.server, nullptr, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

std::optional<std::string> start_fork_server() {
  // Without adoption a child of the server could not become a child of this process.
  int adopts = 0;
  if (::prctl(PR_GET_CHILD_SUBREAPER, &adopts) != 0 || adopts == 0 || !only_thread_of_process()) {
    return std::nullopt;
  }
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return std::nullopt;
  ends[0] = above_standard_streams(ends[0]);
  ends[1] = above_standard_streams(ends[1]);
  const pid_t parent = ::getpid();
  const pid_t server = ends[0] < 0 || ends[1] < 0 ? -1 : ::fork();
  if (server == 0) {
    ::close(ends[0]);
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) ::_exit(0);
    let_go_of_standard_streams();
    collapse_into_huge_pages();
    return serve(ends[1], parent);
  }
  ::close(ends[1]);
  if (server < 0) {
    ::close(ends[0]);
    return std::nullopt;
  }
  // Every wait on the server is bounded: a server that was stopped (SIGSTOP) or is stuck is
  // given up past the bound, and children are then started by exec.
  const timeval bound{kServerReplyBound.count(), 0};
  ::setsockopt(ends[0], SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
  ::setsockopt(ends[0], SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof bound);
  ServerLink& link = server_link();
  std::lock_guard lock(link.mutex);
  link.socket = ends[0];
  link.server = server;
  return std::nullopt;
}

std::optional<Result<RunResult>> run_forked_and_collect(const Command& command, std::string_view request) {
  ServerLink& link = server_link();
  {
    std::lock_guard lock(link.mutex);
    if (link.socket < 0) return std::nullopt;
  }
  std::string body;
  put_text(body, request);
  put_text(body, command.working_directory.value_or(""));
  for (const std::string& entry : detail::child_environment(command)) put_text(body, entry);
  bool server_gone = false;
  Result<RunResult> result =
      detail::run_and_collect_started(command, [&](const detail::ChildEnds& ends) -> Result<pid_t> {
        std::lock_guard lock(link.mutex);
        std::int64_t reply = 0;
        if (link.socket < 0 || !send_request(link.socket, ends, body) ||
            !read_all(link.socket, &reply, sizeof reply)) {
          if (link.socket >= 0) end_server(link);
          server_gone = true;
          return OsError{0, ErrorKind::Other, "the fork server has ended", {}};
        }
        if (reply < 0) return os_error_from_code(static_cast<int>(-reply), "fork");
        return static_cast<pid_t>(reply);
      });
  if (server_gone) return std::nullopt;
  return result;
}

}  // namespace platform
